/* A C99 program against the library, through the C API alone. */
#include <neldec/neldec.h>

#include <string.h>

static int decodes(void) {
    /* The control byte 0x7D has the valid bit 0x40, the base-10 bit 0x20 and the five exponent
       bits 11101, which is -3. The mantissa 0x002D is 45, so the value is 45 * 10^-3 = 0.045. */
    const neldec_encoding setpoint = {0x7D, 0x00, 0x2D};
    const neldec_decode_result decoded = neldec_decode(setpoint);
    char text[NELDEC_MAX_TEXT_LENGTH + 1];
    size_t length = 0;
    if (!decoded.valid ||
        neldec_write_text(decoded.value, NELDEC_TEXT_FIXED, text, sizeof text, &length) != NELDEC_OK) {
        return 0;
    }
    /* Fixed text has two decimals and the float lies just above 0.045, hence "0.05". The length of
       4 leaves out the terminator that strcmp relies on. */
    return strcmp(text, "0.05") == 0 && length == 4;
}

static int encodes(void) {
    neldec_encoding encoded = {0, 0, 0};
    float value = 0.0F;
    if (neldec_encode_text("0.045", 5, NELDEC_ROUND_NEAREST, &encoded, &value) != NELDEC_OK) {
        return 0;
    }
    return encoded.control == 0x7D && encoded.high == 0x00 && encoded.low == 0x2D && value > 0.0449F && value < 0.0451F;
}

static int decodes_blocks(void) {
    const uint8_t records[] = {0x40, 0x00, 0x01, 0x30, 0x00, 0x01};
    const neldec_record_layout layout = {NELDEC_ORDER_CHL, 3};
    float values[2];
    uint8_t valid[2];
    size_t count = 0;
    if (neldec_decode_records(records, sizeof records, layout, values, valid, 2, &count) != NELDEC_OK) {
        return 0;
    }
    /* The control byte 0x30 lacks the valid bit, so the second record is counted and flagged 0
       while the call still succeeds. */
    return count == 2 && values[0] == 1.0F && valid[0] == 1 && valid[1] == 0;
}

int main(void) {
    const int named = strcmp(neldec_rounding_name(NELDEC_ROUND_TOWARD_ZERO), "toward_zero") == 0 &&
                      strncmp(neldec_version(), "2.", 2) == 0;
    return decodes() && encodes() && decodes_blocks() && named ? 0 : 1;
}
