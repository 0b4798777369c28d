/* Every one of the 2^24 inputs through the C API, as a firmware calls it,
   half of them in each build: the decoded float and its valid flag, the
   two-decimal text of every valid value, the shortest text of every
   thirteenth read back by the encoder, and each valid value's canonical
   encoding decoded again. The same program runs on the host, where its
   lines are the ones expected. */
#include <neldec/neldec.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

enum { inputs = 1 << 24 };

/* The inputs in halves, each half one build of this program, so that two
   emulated processors share the minutes: CHECK_HALF is 0 or 1. */
#ifndef CHECK_HALF
#error "CHECK_HALF must be 0 or 1"
#endif
enum { first_input = CHECK_HALF * (inputs / 2), end_input = first_input + inputs / 2 };

/* FNV-1a, 64 bits: a difference in any byte changes the hash. */
static uint64_t hashed(uint64_t hash, const void* bytes, size_t size) {
    const unsigned char* byte = (const unsigned char*)bytes;
    for (size_t i = 0; i < size; ++i) {
        hash = (hash ^ byte[i]) * 0x100000001b3ULL;
    }
    return hash;
}

/* Without printf's %llx, which the smallest C libraries leave out. */
static void print_hex(const char* label, uint64_t n) {
    char text[17];
    for (int i = 15; i >= 0; --i) {
        text[i] = "0123456789abcdef"[n & 15U];
        n >>= 4U;
    }
    text[16] = '\0';
    printf("%s %s\n", label, text);
}

int main(void) {
    const uint64_t start = 0xcbf29ce484222325ULL;
    uint64_t values = start;
    uint64_t fixed = start;
    uint64_t shortest = start;
    unsigned long failures = 0;
    for (uint32_t input = first_input; input < end_input; ++input) {
        const neldec_encoding encoding = {(uint8_t)(input >> 16U), (uint8_t)(input >> 8U), (uint8_t)input};
        const neldec_decode_result result = neldec_decode(encoding);
        uint32_t bits;
        memcpy(&bits, &result.value, sizeof bits);
        const unsigned char record[5] = {(unsigned char)bits, (unsigned char)(bits >> 8U), (unsigned char)(bits >> 16U),
                                         (unsigned char)(bits >> 24U), (unsigned char)result.valid};
        values = hashed(values, record, sizeof record);
        if (!result.valid) {
            continue;
        }
        char text[NELDEC_MAX_TEXT_LENGTH + 1];
        size_t length = 0;
        if (neldec_write_text(result.value, NELDEC_TEXT_FIXED, text, sizeof text, &length) != NELDEC_OK) {
            ++failures;
        }
        fixed = hashed(fixed, text, length + 1);
        if (input % 13 == 0) {
            if (neldec_write_text(result.value, NELDEC_TEXT_SHORTEST, text, sizeof text, &length) != NELDEC_OK) {
                ++failures;
            }
            shortest = hashed(shortest, text, length + 1);
            neldec_encoding back;
            float value = 0;
            if (neldec_encode_text(text, length, NELDEC_ROUND_NEAREST, &back, &value) != NELDEC_OK ||
                memcmp(&value, &result.value, sizeof value) != 0) {
                ++failures;
            }
        }
        neldec_encoding canonical;
        if (neldec_canonical_encoding(result.value, &canonical) != NELDEC_OK) {
            ++failures;
        } else {
            const neldec_decode_result again = neldec_decode(canonical);
            if (!again.valid || memcmp(&again.value, &result.value, sizeof again.value) != 0) {
                ++failures;
            }
        }
    }
    print_hex("first input", first_input);
    print_hex("end input", end_input);
    print_hex("values", values);
    print_hex("fixed", fixed);
    print_hex("shortest", shortest);
    printf("round trips failed %lu\n", failures);
    return failures == 0 ? 0 : 1;
}
