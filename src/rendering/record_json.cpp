#include "record_json.hpp"

#include <neldec/hex_text.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <version>

namespace neldec_rendering {
namespace {

char* put(char* out, std::string_view text) noexcept {
    return std::copy(text.begin(), text.end(), out);
}

std::uint64_t pow10(int n) noexcept {
    std::uint64_t p = 1;
    for (; n > 0; --n) {
        p *= 10;
    }
    return p;
}

// The shortest text of a float, as std::to_chars writes it.
char* shortest_chars(char* out, char* last, float value) noexcept {
#if defined(__cpp_lib_to_chars)
    return std::to_chars(out, last, value).ptr;
#else
    return neldec::to_chars(out, last, value, neldec::TextFormat::shortest).ptr;
#endif
}

// Writes n's digits, k of them, at `out`.
char* put_digits(char* out, std::uint64_t n, int k) noexcept {
    for (int i = k - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    return out + k;
}

int digit_count(std::uint64_t n) noexcept {
    int k = 1;
    for (; n >= 10; n /= 10) {
        ++k;
    }
    return k;
}

}  // namespace

// A value whose digits are few, a mantissa times a power of ten, or a
// whole number below 2^24, is the float nearest to those digits, and no
// shorter digits read back as it: they are its shortest text. The rest,
// fractions of a power of two, go to std::to_chars.
char* write_json_value(char* out, char* last, neldec::Encoding e, float value) noexcept {
    const neldec::ControlFields control = neldec::read_control_byte(e.control);
    const std::int32_t mantissa = neldec::read_mantissa(e);
    auto digits = static_cast<std::uint64_t>(mantissa < 0 ? -std::int64_t{mantissa} : std::int64_t{mantissa});
    int exponent = control.exponent;  // of ten
    if (!control.decimal_base) {
        if (exponent < 0 || (digits << exponent) >= (std::uint64_t{1} << 24U)) {
            return shortest_chars(out, last, value);
        }
        digits <<= exponent;
        exponent = 0;
    }
    if (digits == 0) {
        return shortest_chars(out, last, value);
    }
    while (digits % 10 == 0) {
        digits /= 10;
        ++exponent;
    }
    *out = '-';
    out += mantissa < 0 ? 1 : 0;
    const int k = digit_count(digits);
    const int point = k + exponent;  // digits before the point
    const int scientific = k + (k > 1 ? 1 : 0) + 4;
    if (exponent >= 0 && point <= scientific) {
        // Every digit of a whole float, as printf's %f writes it.
        const auto whole = static_cast<std::uint64_t>(std::fabs(value));
        return put_digits(out, whole, digit_count(whole));
    }
    if (exponent < 0 && (point > 0 ? k + 1 : 2 - exponent) <= scientific) {
        if (point > 0) {
            out = put_digits(out, digits / pow10(-exponent), point);
            *out++ = '.';
            return put_digits(out, digits % pow10(-exponent), -exponent);
        }
        out = put(out, "0.");
        out = std::fill_n(out, -point, '0');
        return put_digits(out, digits, k);
    }
    *out++ = static_cast<char>('0' + digits / pow10(k - 1));
    if (k > 1) {
        *out++ = '.';
        out = put_digits(out, digits % pow10(k - 1), k - 1);
    }
    const int shown = point - 1;
    out = put(out, shown < 0 ? "e-" : "e+");
    return put_digits(out, static_cast<std::uint64_t>(shown < 0 ? -shown : shown), 2);
}

// The members' names go as the literal text they are, with nothing to
// escape; the file's name was escaped once for all its records.
std::to_chars_result write_json_record(char* first, char* last, const JsonRecord& record,
                                       neldec::TextFormat format) noexcept {
    using namespace std::string_view_literals;
    if (static_cast<std::size_t>(last - first) < record.quoted_file.size() + json_record_room) {
        return {last, std::errc::value_too_large};
    }
    char* out = put(first, R"({"file":)"sv);
    out = put(out, record.quoted_file);
    out = put(out, R"(,"line":)"sv);
    out = record.line != 0 ? std::to_chars(out, last, record.line).ptr : put(out, "null"sv);
    out = put(out, R"(,"offset":)"sv);
    out = std::to_chars(out, last, record.offset).ptr;
    out = put(out, R"(,"bytes":")"sv);
    out = neldec::write_hex_bytes(out, last, record.encoding).ptr;
    if (!record.result.valid) {
        return {put(out, R"(","valid":false,"value":null,"text":null})"
                         "\n"sv),
                std::errc{}};
    }
    // A decoded value is finite, and its shortest text is the JSON number
    // that reads back as the same float.
    out = put(out, R"(","valid":true,"value":)"sv);
    out = write_json_value(out, last, record.encoding, record.result.value);
    // The texts are digits, a sign, a point and an exponent: nothing to escape.
    out = put(out, R"(,"text":")"sv);
    out = neldec::to_chars(out, last, record.result.value, format).ptr;
    return {put(out, "\"}\n"sv), std::errc{}};
}

}  // namespace neldec_rendering
