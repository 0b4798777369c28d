#include "record_json.hpp"

#include <neldec/hex_text.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <version>

namespace neldec_rendering {
namespace {

char* put(char* out, std::string_view text) noexcept {
    return std::copy(text.begin(), text.end(), out);
}

// The shortest text of a float, as std::to_chars writes it.
char* shortest_chars(char* out, char* last, float value) noexcept {
#if defined(__cpp_lib_to_chars)
    return std::to_chars(out, last, value).ptr;
#else
    return neldec::to_chars(out, last, value, neldec::TextFormat::shortest).ptr;
#endif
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
    std::array<char, 24> text{};
    const char* const end = std::to_chars(text.data(), text.data() + text.size(), digits).ptr;
    const std::string_view shown(text.data(), static_cast<std::size_t>(end - text.data()));
    const auto k = static_cast<int>(shown.size());
    const int point = k + exponent;  // digits before the point
    const int scientific = k + (k > 1 ? 1 : 0) + 4;
    if (exponent >= 0 && point <= scientific) {
        // Every digit of a whole float, as printf's %f writes it.
        return std::to_chars(out, last, static_cast<std::uint64_t>(std::fabs(value))).ptr;
    }
    if (exponent < 0 && (point > 0 ? k + 1 : 2 - exponent) <= scientific) {
        if (point > 0) {
            out = put(out, shown.substr(0, static_cast<std::size_t>(point)));
            *out++ = '.';
            return put(out, shown.substr(static_cast<std::size_t>(point)));
        }
        out = put(out, "0.");
        out = std::fill_n(out, -point, '0');
        return put(out, shown);
    }
    *out++ = shown[0];
    if (k > 1) {
        *out++ = '.';
        out = put(out, shown.substr(1));
    }
    const int power = point - 1;  // at most 19 either way
    out = put(out, power < 0 ? "e-" : "e+");
    const int magnitude = power < 0 ? -power : power;
    *out++ = static_cast<char>('0' + magnitude / 10);
    *out++ = static_cast<char>('0' + magnitude % 10);
    return out;
}

namespace {

// A line, its offset written by put_offset(out), which returns its end, in
// room that the caller made. The members' names go as the literal text they
// are, with nothing to escape; the file's name was escaped once for all its
// records.
template <class PutOffset>
char* write_line(char* out, std::string_view quoted_file, std::uint64_t line, PutOffset put_offset, neldec::Encoding e,
                 neldec::DecodeResult result, neldec::TextFormat format) noexcept {
    using namespace std::string_view_literals;
    char* const last = out + quoted_file.size() + json_record_room;
    out = put(out, R"({"file":)"sv);
    out = put(out, quoted_file);
    out = put(out, R"(,"line":)"sv);
    out = line != 0 ? std::to_chars(out, last, line).ptr : put(out, "null"sv);
    out = put(out, R"(,"offset":)"sv);
    out = put_offset(out);
    out = put(out, R"(,"bytes":")"sv);
    out = neldec::write_hex_bytes(out, last, e).ptr;
    if (!result.valid) {
        return put(out, R"(","valid":false,"value":null,"text":null})"
                        "\n"sv);
    }
    // A decoded value is finite, and its shortest text is the JSON number
    // that reads back as the same float.
    out = put(out, R"(","valid":true,"value":)"sv);
    out = write_json_value(out, last, e, result.value);
    // The texts are digits, a sign, a point and an exponent: nothing to escape.
    out = put(out, R"(,"text":")"sv);
    out = neldec::to_chars(out, last, result.value, format).ptr;
    return put(out, "\"}\n"sv);
}

}  // namespace

std::to_chars_result write_json_record(char* first, char* last, const JsonRecord& record,
                                       neldec::TextFormat format) noexcept {
    if (static_cast<std::size_t>(last - first) < record.quoted_file.size() + json_record_room) {
        return {last, std::errc::value_too_large};
    }
    const auto put_offset = [&](char* out) { return std::to_chars(out, last, record.offset).ptr; };
    return {write_line(first, record.quoted_file, record.line, put_offset, record.encoding, record.result, format),
            std::errc{}};
}

std::to_chars_result write_json_records(char* first, char* last, std::string_view quoted_file, const PackedRecords& run,
                                        neldec::TextFormat format) noexcept {
    return write_packed_rows(first, last, quoted_file.size() + json_record_room, run,
                             [&](char* out, const auto& put_offset, neldec::Encoding e, neldec::DecodeResult result) {
                                 return write_line(out, quoted_file, 0, put_offset, e, result, format);
                             });
}

}  // namespace neldec_rendering
