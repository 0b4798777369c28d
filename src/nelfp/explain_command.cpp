// nelfp explain BYTE2 BYTE1 BYTE0: how neldec reads and decodes three bytes.
#include <neldec/hex_argument.hpp>
#include <neldec/number_text.hpp>
#include <neldec/three_byte_encoding.hpp>
#include <neldec/three_byte_value.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.hpp"
#include "commands.hpp"
#include "output.hpp"

namespace nelfp {
namespace {

constexpr std::string_view explain_usage =
    "Usage: nelfp explain BYTE2 BYTE1 BYTE0\n"
    "Show how neldec reads the three arguments and decodes them: the fields of\n"
    "the control byte, the mantissa, the exact product, the stored float and its\n"
    "rounding error, the neighbouring values, and the line neldec prints.\n"
    "\n"
    "  -h, --help  show this help\n"
    "\n"
    "Exit status: 0 for a valid value, 1 for an invalid one, 2 for bad usage.\n";

std::string hex(unsigned value, int digits) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "%0*X", digits, value);
    return text.data();
}

std::string binary(unsigned byte) {
    std::string bits;
    for (int bit = 7; bit >= 0; --bit) {
        bits += (byte >> static_cast<unsigned>(bit) & 1U) != 0 ? '1' : '0';
        if (bit == 4) {
            bits += ' ';
        }
    }
    return bits;
}

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

std::string shown_character(char c) {
    if (c >= ' ' && c <= '~') {
        return std::string("'") + c + "'";
    }
    return "byte " + hex(static_cast<unsigned char>(c), 2);
}

void line(std::initializer_list<std::string_view> parts) {
    for (const std::string_view part : parts) {
        write_out(part);
    }
    write_out('\n');
}

// How one argument reads, and why when it reads as anything but its text.
std::uint16_t explain_argument(std::string_view name, const char* text, std::string_view wide_note) {
    const std::uint16_t value = neldec::parse_hex_argument(text);
    const std::string_view given(text);
    std::size_t digits = 0;
    while (digits < given.size() && is_hex_digit(given[digits])) {
        ++digits;
    }
    std::string note;
    if (digits == 0) {
        note = given.empty() ? ": no hex digits" : ": it starts with " + shown_character(given[0]) + ", no hex digit";
    } else if (digits < given.size()) {
        note = ": the " + shown_character(given[digits]) + " ends the number";
    } else if (digits > 4) {
        note = ": only the last four digits count";
    }
    if (value > 0xFF) {
        note += note.empty() ? ": " : "; ";
        note += wide_note;
    }
    line({name, " \"", given, "\" reads as ", hex(value, 2), note});
    return value;
}

std::string neighbour(const std::optional<float>& value) {
    if (!value) {
        return "none";
    }
    std::array<neldec::Encoding, neldec::max_encodings> encodings{};
    static_cast<void>(neldec::encodings_of(*value, encodings));
    const neldec::Encoding& e = encodings[0];
    return std::string(neldec::shortest_text(*value).view()) + " (" + hex(e.control, 2) + " " + hex(e.high, 2) + " " +
           hex(e.low, 2) + ")";
}

int explain(const char* control_text, const char* high_text, const char* low_text) {
    const std::uint16_t control_value =
        explain_argument("Byte2", control_text, "only its low byte is the control byte");
    const std::uint16_t high =
        explain_argument("Byte1", high_text, "its bits above the low byte fall out of the mantissa");
    const std::uint16_t low = explain_argument("Byte0", low_text, "it is added to Byte1 x 256 and carries into it");
    const auto control = static_cast<std::uint8_t>(control_value);
    const neldec::DecodeResult result = neldec::decode_three_byte_value(control_value, high, low);

    write_out('\n');
    line({"control ", hex(control, 2), " = ", binary(control)});
    const auto bit = [&](std::uint8_t mask) { return (control & mask) != 0 ? "1" : "0"; };
    if (!result.valid) {
        line({"  bit 6     valid            0      invalid: only this bit was looked at"});
        write_out('\n');
        line({"neldec prints   Data Is Invalid!"});
        return 1;
    }
    const neldec::ControlFields fields = neldec::read_control_byte(control);
    const bool is_signed = fields.signed_mantissa;
    const bool decimal = fields.decimal_base;
    const int exponent = fields.exponent;
    const auto word = static_cast<std::uint16_t>(high * 256U + low);
    const std::int32_t mantissa = neldec::read_mantissa(control, word);
    const std::string exponent_bits = binary(control).substr(3, 1) + binary(control).substr(5);

    line({"  bit 7     signed_mantissa  ", bit(neldec::control_byte::signed_mantissa), "      ",
          is_signed ? "signed mantissa, -32768 to 32767" : "unsigned mantissa, 0 to 65535"});
    line({"  bit 6     valid            1      valid: the value is decoded"});
    line({"  bit 5     decimal_base     ", bit(neldec::control_byte::decimal_base), "      ",
          decimal ? "base 10" : "base 2"});
    line({"  bits 4-0  exponent         ", exponent_bits, "  ", std::to_string(exponent)});
    std::string source;
    if (high > 0xFF || low > 0xFF) {
        source = ", from " + hex(high, 2) + " x 100 + " + hex(low, 2) + " modulo 10000";
    }
    line({"mantissa " + hex(word, 4), " = ", std::to_string(mantissa), is_signed ? " (signed" : " (unsigned", source,
          ")"});

    const neldec::NumberText product = neldec::exact_product_text(control, word);
    const std::string error = std::string(neldec::rounding_error_text(control, word).view());
    std::string relative = "exact";
    if (error != "0") {
        const double product_value = mantissa * std::pow(decimal ? 10.0 : 2.0, exponent);
        std::array<char, 32> text{};
        std::snprintf(text.data(), text.size(), "relative %+.3g",
                      (static_cast<double>(result.value) - product_value) / product_value);
        relative = text.data();
    }
    write_out('\n');
    line({"value           ", std::to_string(mantissa), " x ", decimal ? "10" : "2", "^", std::to_string(exponent)});
    line({"exact product   ", product.view()});
    line({"stored float    ", neldec::exact_text(result.value).view()});
    line({"rounding error  ", error.starts_with("-") || error == "0" ? "" : "+", error, " (", relative, ")"});
    line({"shortest text   ", neldec::shortest_text(result.value).view()});
    line({"next below      ", neighbour(neldec::next_decodable_below(result.value))});
    line({"next above      ", neighbour(neldec::next_decodable_above(result.value))});
    write_out('\n');
    line({"neldec prints   The answer is ", neldec::fixed_text(result.value).view()});
    return 0;
}

}  // namespace

int explain_command(int argc, char** argv) {
    static constexpr std::array<option, 2> long_options = {{
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    }};
    bool help = false;
    std::vector<const char*> bytes;
    const CommandLine line{argc, argv, "+:h", long_options.data(), true};
    if (!parse_command_line(
            line,
            [&](int, const char*) {
                help = true;
                return true;
            },
            bytes)) {
        return status_trouble;
    }
    if (help) {
        write_out(explain_usage);
        return finish_output(0);
    }
    if (bytes.size() != 3) {
        usage_error("explain",
                    {bytes.size() < 3 ? "missing bytes: " : "too many arguments: ", "expected BYTE2 BYTE1 BYTE0"});
        return status_trouble;
    }
    return finish_output(explain(bytes[0], bytes[1], bytes[2]));
}

}  // namespace nelfp
