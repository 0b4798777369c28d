/*
 * Supplies the tests with the values the decoder yields and with exact decimal arithmetic on
 * texts. The values are decoded once per process, sorted as integer keys and stripped of
 * duplicates. When NELDEC_TEST_SAMPLE is nonzero, checked_encoding and checked_value accept only a
 * subset fixed by one seed, and both draw on the same choice of words; otherwise they accept
 * everything. The decimal functions reduce each text to sign, digits and exponent and then work on
 * the digit strings, so nothing is rounded.
 */
#include "decodable_values.hpp"

#include <neldec/three_byte_value.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <stdexcept>
#include <string>

#ifndef NELDEC_TEST_SAMPLE
#define NELDEC_TEST_SAMPLE 0
#endif

namespace neldec_test {

namespace {

float decoded(unsigned control, unsigned word) {
    return neldec::decode_three_byte_value(static_cast<std::uint16_t>(control), static_cast<std::uint16_t>(word >> 8),
                                           static_cast<std::uint16_t>(word & 0xFF))
        .value;
}

// Floats in ascending order as unsigned keys: negatives reversed below the
// positives.
std::uint32_t order_key(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    // Flipping a negative's bits clears its sign bit and makes larger magnitudes smaller: -2.0F
    // gives 0x3FFFFFFF, -1.0F gives 0x407FFFFF and 1.0F gives 0xBF800000. The two zeros get
    // neighbouring keys, 0x7FFFFFFF for -0.0F and 0x80000000 for 0.0F.
    return (bits & 0x8000'0000U) != 0 ? ~bits : bits | 0x8000'0000U;
}

float from_order_key(std::uint32_t key) {
    return std::bit_cast<float>((key & 0x8000'0000U) != 0 ? key & 0x7FFF'FFFFU : ~key);
}

// A radix sort, three passes of 11 bits: under an emulator many times
// faster than comparisons, and every test process sorts the whole set.
void sort_keys(std::vector<std::uint32_t>& keys) {
    std::vector<std::uint32_t> other(keys.size());
    for (const unsigned shift : {0U, 11U, 22U}) {
        std::vector<std::size_t> start((1U << 11) + 1);
        for (const std::uint32_t key : keys) {
            // Counting one index up lets the running sums below turn each entry into the first
            // place for its digit: digits 2, 0, 2 send the 0 to place 0 and the first 2 to place
            // 1.
            ++start[((key >> shift) & 0x7FFU) + 1];
        }
        for (std::size_t i = 1; i < start.size(); ++i) {
            start[i] += start[i - 1];
        }
        for (const std::uint32_t key : keys) {
            // Keys with the same digit keep their order, which the later passes need to preserve
            // the work of the earlier ones.
            other[start[(key >> shift) & 0x7FFU]++] = key;
        }
        keys.swap(other);
    }
}

std::uint64_t mixed(std::uint64_t x) {
    // splitmix64's finaliser
    x += 0x9E37'79B9'7F4A'7C15U;
    x = (x ^ (x >> 30U)) * 0xBF58'476D'1CE4'E5B9U;
    x = (x ^ (x >> 27U)) * 0x94D0'49BB'1331'11EBU;
    return x ^ (x >> 31U);
}

}  // namespace

std::uint64_t sample_seed() {
    static const std::uint64_t value = [] {
        const char* const text = std::getenv("NELDEC_TEST_SEED");
        // Without a seed given, the count of whole days since the epoch serves, so runs on the
        // same day share a sample.
        const std::uint64_t chosen = text != nullptr && *text != '\0'
                                         ? std::strtoull(text, nullptr, 10)
                                         : static_cast<std::uint64_t>(std::time(nullptr) / 86400);
        std::cout << "[   SEED   ] a sample of the values, NELDEC_TEST_SEED=" << chosen << '\n';
        return chosen;
    }();
    return value;
}

const std::vector<float>& decodable_values() {
    static const std::vector<float> values = [] {
        std::vector<std::uint32_t> keys;
        keys.reserve(128 << 16);
        for (unsigned control = 0x40; control <= 0xFF; ++control) {
            // Controls 0x80 to 0xBF lack bit 0x40 and are passed over. That leaves 128 controls of
            // 65536 words, the 8388608 keys reserved above.
            for (unsigned word = 0; (control & 0x40) != 0 && word <= 0xFFFF; ++word) {
                keys.push_back(order_key(decoded(control, word)));
            }
        }
        sort_keys(keys);
        std::vector<float> all;
        all.reserve(keys.size());
        for (const std::uint32_t key : keys) {
            const float value = from_order_key(key);
            // Equal values are neighbours after the sort. The two zeros compare equal, so only the
            // first is kept, which is -0.0F if both occur.
            if (all.empty() || all.back() != value) {
                all.push_back(value);
            }
        }
        return all;
    }();
    return values;
}

bool sampled() {
    if (NELDEC_TEST_SAMPLE != 0) {
        // Called for the line it prints on first use, so that a sampled run shows its seed.
        sample_seed();
    }
    return NELDEC_TEST_SAMPLE != 0;
}

namespace {

// One word of each run of 64, where the seed says.
unsigned sampled_word(unsigned control, unsigned run) {
    // The run supplies the high ten bits and the hash the low six: run 3 yields a word from 0xC0
    // to 0xFF, the same one on each call in a process.
    return run << 6U | static_cast<unsigned>(mixed(sample_seed() << 16U | control << 10U | run) & 63U);
}

bool at_an_end(unsigned word) {
    // These are four whole runs of 64 words: the first, the last and one on each side of 0x8000.
    // With one word from each of the other 1020 runs, a control has 1276 checked words.
    return word < 0x40 || word >= 0xFFC0 || (word >= 0x7FC0 && word < 0x8040);
}

}  // namespace

bool checked_encoding(unsigned control, unsigned word) {
    return !sampled() || at_an_end(word) || sampled_word(control, word >> 6U) == word;
}

namespace {

// The sampled values' bits, in a table probed from a multiplicative hash:
// the tests look up millions, which std::unordered_set makes the most of
// their time. No decoded value is the NaN that marks a free slot.
constexpr unsigned table_bits = 20;
constexpr std::uint32_t free_slot = 0xFFFF'FFFFU;

std::uint32_t first_slot(std::uint32_t bits) {
    return (bits * 0x9E37'79B1U) >> (32 - table_bits);
}

std::uint32_t next_slot(std::uint32_t slot) {
    return (slot + 1) & ((1U << table_bits) - 1);
}

// Open addressing without growth or removal: a probe stops at a free slot, so one must always
// remain. The sample brings at most 128 * 1276 encodings and 4096 extra values, 167424 entries for
// 1048576 slots. Entries match by bits, so 0.0F and -0.0F are different ones.
struct BitsTable {
    std::vector<std::uint32_t> slots = std::vector<std::uint32_t>(std::size_t{1} << table_bits, free_slot);
    std::size_t size = 0;

    void insert(float value) {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        std::uint32_t slot = first_slot(bits);
        while (slots[slot] != free_slot && slots[slot] != bits) {
            slot = next_slot(slot);
        }
        size += slots[slot] == free_slot ? 1U : 0U;
        slots[slot] = bits;
    }

    [[nodiscard]] bool contains(float value) const {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        for (std::uint32_t slot = first_slot(bits); slots[slot] != free_slot; slot = next_slot(slot)) {
            if (slots[slot] == bits) {
                return true;
            }
        }
        return false;
    }
};

}  // namespace

bool checked_value(float value) {
    if (!sampled()) {
        return true;
    }
    static const BitsTable checked = [] {
        BitsTable set;
        for (unsigned control = 0x40; control <= 0xFF; ++control) {
            for (unsigned run = 0; (control & 0x40) != 0 && run < 0x10000 >> 6U; ++run) {
                const unsigned picked = sampled_word(control, run);
                for (unsigned word = run << 6U; word < (run + 1) << 6U; ++word) {
                    if (at_an_end(word) || word == picked) {
                        set.insert(decoded(control, word));
                    }
                }
            }
        }
        const std::vector<float>& values = decodable_values();
        const auto zero =
            static_cast<std::size_t>(std::lower_bound(values.begin(), values.end(), 0.0F) - values.begin());
        constexpr std::size_t whole = 1024;
        for (std::size_t i = 0; i < whole; ++i) {
            // Takes the lowest and highest 1024 values and 1024 on each side of zero. For i = 0
            // the indexes are 0, the last one, zero - 1024 and zero. At least 1024 values must lie
            // below zero, or the third index would wrap.
            for (const std::size_t at : {i, values.size() - 1 - i, zero - whole + i, zero + i}) {
                set.insert(values[at]);
            }
        }
        std::cout << "[  SAMPLE  ] " << set.size << " of " << values.size() << " values\n";
        return set;
    }();
    return checked.contains(value);
}

std::string exact_text(double value) {
    // Every double the tests print has fewer than 200 significant digits.
    std::array<char, 256> buffer{};
    // The value must be finite, since the trimming below looks for the 'e' of the exponent.
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific, 200);
    if (error != std::errc{}) {
        throw std::runtime_error("to_chars failed");
    }
    std::string text(buffer.data(), end);
    const std::size_t e = text.find('e');
    std::size_t last = e;
    // 0.5 is written as 5.000...e-01 and ends as 5e-01. The point stops the loop, so the digit
    // before it stays even for zero.
    while (text[last - 1] == '0') {
        --last;
    }
    if (text[last - 1] == '.') {
        --last;
    }
    return text.erase(last, e - last);
}

namespace {

// A decimal text as sign, significant digits and the exponent of the first:
// value = 0.digits * 10^exponent.
struct Digits {
    bool negative = false;
    std::string digits;
    long long exponent = 0;
};

// For -0.045e2 the digits collected are 0045 with the point after the first. Two leading zeros are
// dropped, so the exponent is 1 - 2 + 2 = 1, and the result is -0.45 * 10^1. Zero comes back with
// no digits and no sign, however it was written.
Digits digits_of(const std::string& text) {
    Digits d;
    std::size_t at = 0;
    if (text[at] == '+' || text[at] == '-') {
        d.negative = text[at++] == '-';
    }
    long long point = -1;
    std::string all;
    for (; at < text.size() && text[at] != 'e' && text[at] != 'E'; ++at) {
        if (text[at] == '.') {
            point = static_cast<long long>(all.size());
        } else {
            all += text[at];
        }
    }
    if (point < 0) {
        point = static_cast<long long>(all.size());
    }
    const long long exponent = at < text.size() ? std::stoll(text.substr(at + 1)) : 0;
    const std::size_t first = all.find_first_not_of('0');
    if (first == std::string::npos) {
        return {};
    }
    const std::size_t last = all.find_last_not_of('0');
    d.digits = all.substr(first, last - first + 1);
    d.exponent = point - static_cast<long long>(first) + exponent;
    return d;
}

}  // namespace

int compare_decimal(const std::string& a, const std::string& b) {
    const Digits x = digits_of(a);
    const Digits y = digits_of(b);
    const int sign_x = x.digits.empty() ? 0 : (x.negative ? -1 : 1);
    const int sign_y = y.digits.empty() ? 0 : (y.negative ? -1 : 1);
    if (sign_x != sign_y || sign_x == 0) {
        return sign_x < sign_y ? -1 : (sign_x > sign_y ? 1 : 0);
    }
    int magnitude = 0;
    if (x.exponent != y.exponent) {
        magnitude = x.exponent > y.exponent ? 1 : -1;
    } else {
        // With equal exponents both strings start at the same decimal place, and neither ends in a
        // zero, so text order is numeric order: 45 comes before 451.
        const int c = x.digits.compare(y.digits);
        magnitude = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return sign_x * magnitude;
}

std::string subtract_decimal(const std::string& a, const std::string& b) {
    Digits x = digits_of(a);
    Digits y = digits_of(b);
    y.negative = !y.negative;
    if (x.digits.empty() || y.digits.empty()) {
        const Digits& d = x.digits.empty() ? y : x;
        return d.digits.empty() ? "0" : (d.negative ? "-0." : "0.") + d.digits + "e" + std::to_string(d.exponent);
    }
    // Both as integers of the same length on one grid: from a place above
    // either, for a carry, down to the lowest of either.
    const long long top = std::max(x.exponent, y.exponent);
    // For 1.5 - 0.25, top is 1 and bottom is -2, so the rows are 0150 and 0025. Their difference
    // 0125 is returned as 0.0125e2. The rows grow with the distance between the exponents.
    const long long bottom = std::min(x.exponent - static_cast<long long>(x.digits.size()),
                                      y.exponent - static_cast<long long>(y.digits.size()));
    const auto on_grid = [&](const Digits& d) {
        std::string row(static_cast<std::size_t>(top - bottom + 1), '0');
        row.replace(static_cast<std::size_t>(top - d.exponent + 1), d.digits.size(), d.digits);
        return row;
    };
    std::string p = on_grid(x);
    std::string q = on_grid(y);
    bool negative = x.negative;
    // With opposite signs the smaller magnitude is taken from the larger, so no borrow is left
    // over at the top. Rows of equal length compare as numbers do.
    if (x.negative != y.negative && p < q) {
        std::swap(p, q);
        negative = y.negative;
    }
    std::string r(p.size(), '0');
    int carry = 0;
    for (std::size_t i = p.size(); i-- > 0;) {
        int digit =
            x.negative == y.negative ? (p[i] - '0') + (q[i] - '0') + carry : (p[i] - '0') - (q[i] - '0') - carry;
        carry = digit >= 10 || digit < 0 ? 1 : 0;
        digit = digit >= 10 ? digit - 10 : (digit < 0 ? digit + 10 : digit);
        r[i] = static_cast<char>('0' + digit);
    }
    if (r.find_first_not_of('0') == std::string::npos) {
        return "0";
    }
    // The extra place above top makes the exponent top + 1. Zeros at either end of r stay in the
    // text, and digits_of drops them when it is read again.
    return (negative ? "-0." : "0.") + r + "e" + std::to_string(top + 1);
}

}  // namespace neldec_test
