/*
 * Builds the sorted table of decodable floats and does exact decimal arithmetic on texts, so that
 * tests can judge results without rounding of their own. exact_text turns a double into its full
 * decimal expansion. digits_of reduces such a text, or a number from a test, to the form that
 * compare_decimal and subtract_decimal both work on. A difference comes back as a text in the same
 * grammar, so it can be fed into a further comparison.
 */
#include "decodable_values.hpp"

#include <neldec/three_byte_value.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>
#include <string>

namespace neldec_test {

const std::vector<float>& decodable_values() {
    // Built on the first call and kept for the life of the program, so later calls cost nothing
    // and the returned reference stays valid.
    static const std::vector<float> values = [] {
        std::vector<float> all;
        // 128 control bytes have the valid bit, each with 65536 mantissa words: 8388608 entries
        // before duplicates go.
        all.reserve(128 << 16);
        for (unsigned control = 0x40; control <= 0xFF; ++control) {
            // The test of bit 0x40 sits in the loop condition, so control bytes 0x80 to 0xBF add
            // nothing.
            for (unsigned word = 0; (control & 0x40) != 0 && word <= 0xFFFF; ++word) {
                all.push_back(neldec::decode_three_byte_value(static_cast<std::uint16_t>(control),
                                                              static_cast<std::uint16_t>(word >> 8),
                                                              static_cast<std::uint16_t>(word & 0xFF))
                                  .value);
            }
        }
        std::sort(all.begin(), all.end());
        // unique drops only adjacent equals, so the sort must come first. Duplicates are common: 1
        // * 10^0 and 10 * 10^-1 are the same float.
        all.erase(std::unique(all.begin(), all.end()), all.end());
        return all;
    }();
    return values;
}

std::string exact_text(double value) {
    // Every double the tests print has fewer than 200 significant digits.
    std::array<char, 256> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific, 200);
    if (error != std::errc{}) {
        throw std::runtime_error("to_chars failed");
    }
    std::string text(buffer.data(), end);
    const std::size_t e = text.find('e');
    std::size_t last = e;
    // The point stops this loop at the latest, so it cannot run into the leading digit:
    // "1.000e+00" is cut to "1." and then to "1e+00".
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

// Expects a well-formed number. "0.045e1" gathers the digits 0045 with the point after 1 digit;
// the first nonzero digit is at index 2, so the result is digits "45" and exponent 1 - 2 + 1 = 0,
// that is 0.45. An exponent beyond long long makes stoll throw.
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
        // Zero is returned without its sign or exponent, so "-0.0e5" and "0" become the same
        // value, recognised by empty digits.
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
    // The first digit is nonzero, so the larger exponent means the larger magnitude. With equal
    // exponents the digits are fractions, which order as strings do: "45" is below "4501".
    if (x.exponent != y.exponent) {
        magnitude = x.exponent > y.exponent ? 1 : -1;
    } else {
        const int c = x.digits.compare(y.digits);
        magnitude = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return sign_x * magnitude;
}

std::string subtract_decimal(const std::string& a, const std::string& b) {
    Digits x = digits_of(a);
    Digits y = digits_of(b);
    // Flipping the sign of b turns the subtraction into a signed addition.
    y.negative = !y.negative;
    if (x.digits.empty() || y.digits.empty()) {
        const Digits& d = x.digits.empty() ? y : x;
        return d.digits.empty() ? "0" : (d.negative ? "-0." : "0.") + d.digits + "e" + std::to_string(d.exponent);
    }
    // Both as integers of the same length on one grid: from a place above
    // either, for a carry, down to the lowest of either.
    const long long top = std::max(x.exponent, y.exponent);
    // The rows span the whole gap between the exponents, so operands very far apart cost memory to
    // match. For 1 - 0.05, top is 1 and bottom is -2, giving the rows 0100 and 0005, the result
    // 0095 and the text "0.0095e2".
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
    // Rows of equal length compare as numbers. With unlike signs the larger must be on top, or the
    // last borrow would have nowhere to go.
    if (x.negative != y.negative && p < q) {
        std::swap(p, q);
        negative = y.negative;
    }
    std::string r(p.size(), '0');
    int carry = 0;
    // Works from the lowest place upwards; carry serves as the borrow when the signs differ.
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
    // The extra leading column moves the point one place left, which top + 1 makes up for.
    return (negative ? "-0." : "0.") + r + "e" + std::to_string(top + 1);
}

}  // namespace neldec_test
