// nelfp explain [--json] BYTE2 BYTE1 BYTE0 | BYTES: how neldec reads and
// decodes three bytes.
#include <neldec/explanation.hpp>
#include <neldec/hex_argument.hpp>
#include <neldec/hex_text.hpp>
#include <neldec/three_byte_value.hpp>

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.hpp"
#include "commands.hpp"
#include "output.hpp"
#include "rendering/json.hpp"

namespace nelfp {
namespace {

constexpr std::string_view explain_usage =
    "Usage: nelfp explain [OPTION]... BYTE2 BYTE1 BYTE0\n"
    "  or:  nelfp explain [OPTION]... BYTES\n"
    "Show how neldec reads the three arguments and decodes them: the fields of\n"
    "the control byte, the mantissa, the exact product, the stored float and its\n"
    "rounding error, the neighbouring values, and the line neldec prints.\n"
    "Three arguments are read exactly as neldec reads them, even those that start\n"
    "with a - (-x reads as 00). One argument holds all three bytes: 7D002D,\n"
    "0x7D002D, \"7D 00 2D\" or \"7D,00,2D\".\n"
    "\n"
    "      --json     print the explanation as one JSON object\n"
    "  -h, --help     show this help\n"
    "      --version  show the version\n"
    "\n"
    "Exit status: 0 for a valid value, 1 for an invalid one, 2 for bad usage.\n";

// At least two upper-case digits: "7D", "1FF", "2345".
std::string hex(std::uint16_t value) {
    std::array<char, 4> digits{};
    neldec::write_hex_byte(neldec::write_hex_byte(digits.data(), static_cast<std::uint8_t>(value >> 8U)),
                           static_cast<std::uint8_t>(value & 0xFFU));
    std::size_t first = 0;
    while (first < 2 && digits[first] == '0') {
        ++first;
    }
    return {digits.data() + first, digits.size() - first};
}

std::string hex_bytes(neldec::Encoding e, char separator = ' ') {
    std::array<char, 8> text{};
    const char* const end = neldec::write_hex_bytes(text.data(), e, separator);
    return {text.data(), static_cast<std::size_t>(end - text.data())};
}

std::string binary(unsigned bits, int width) {
    std::string text;
    for (int bit = width - 1; bit >= 0; --bit) {
        text += (bits >> static_cast<unsigned>(bit) & 1U) != 0 ? '1' : '0';
    }
    return text;
}

std::string shown_character(char c) {
    if (c >= ' ' && c <= '~') {
        return std::string("'") + c + "'";
    }
    return "byte " + hex(static_cast<unsigned char>(c));
}

void write_line(std::initializer_list<std::string_view> parts) {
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
    while (digits < given.size() && neldec::hex_digit_value(given[digits]) >= 0) {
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
    write_line({name, " \"", shown(given), "\" reads as ", hex(value), note});
    return value;
}

std::string neighbour(const neldec::NeighbourExplanation& n) {
    if (!n.exists) {
        return "none";
    }
    return std::string(n.shortest.view()) + " (" + hex_bytes(n.encoding) + ")";
}

// The explanation for people. `wide_high` and `wide_low` are neldec's
// argument values when they did not fit a byte.
int write_explanation(const neldec::Explanation& x, std::uint16_t wide_high, std::uint16_t wide_low) {
    const std::uint8_t control = x.encoding.control;
    write_out('\n');
    write_line({"control ", hex(control), " = ", binary(control >> 4U, 4), " ", binary(control & 0xFU, 4)});
    const auto field_line = [&](const neldec::FieldExplanation& f, std::string_view bits_label,
                                std::string_view meaning) {
        std::string name(f.name);
        name.resize(17, ' ');
        std::string bits = binary(f.bits, f.high_bit - f.low_bit + 1);
        bits.resize(7, ' ');
        write_line({bits_label, name, bits, meaning});
    };
    if (!x.valid) {
        field_line(x.fields[1], "  bit 6     ", x.fields[1].meaning);
        write_out('\n');
        write_line({"neldec prints   ", x.neldec_line.view()});
        return 1;
    }
    field_line(x.fields[0], "  bit 7     ", x.fields[0].meaning);
    field_line(x.fields[1], "  bit 6     ", x.fields[1].meaning);
    field_line(x.fields[2], "  bit 5     ", x.fields[2].meaning);
    field_line(x.fields[3], "  bits 4-0  ", std::to_string(x.exponent));
    std::string source;
    if (wide_high > 0xFF || wide_low > 0xFF) {
        source = ", from " + hex(wide_high) + " x 100 + " + hex(wide_low) + " modulo 10000";
    }
    const std::string word = hex_bytes({0, x.encoding.high, x.encoding.low}, '\0').substr(2);
    write_line({"mantissa ", word, " = ", std::to_string(x.mantissa), x.fields[0].bits != 0 ? " (signed" : " (unsigned",
                source, ")"});

    std::string relative = "exact";
    if (!x.is_exact) {
        std::array<char, 32> text{};
        std::snprintf(text.data(), text.size(), "relative %+.3g", x.relative_error);
        relative = text.data();
    }
    write_out('\n');
    write_line({"value           ", std::to_string(x.mantissa), " x ", x.base == 10 ? "10" : "2", "^",
                std::to_string(x.exponent)});
    write_line({"exact product   ", x.exact_product.view()});
    write_line({"stored float    ", x.exact.view()});
    write_line({"rounding error  ", x.rounding_error.view(), " (", relative, ")"});
    write_line({"shortest text   ", x.shortest.view()});
    write_line({"next below      ", neighbour(x.below)});
    write_line({"next above      ", neighbour(x.above)});
    write_out('\n');
    write_line({"neldec prints   ", x.neldec_line.view()});
    return 0;
}

}  // namespace

int explain_command(int argc, char** argv) {
    enum : int { json_option = first_command_option };
    static constexpr std::array<option, 4> long_options = {{
        {"help", no_argument, nullptr, 'h'},
        {"json", no_argument, nullptr, json_option},
        {"version", no_argument, nullptr, version_option},
        {nullptr, 0, nullptr, 0},
    }};
    SharedOptions shared;
    bool json = false;
    std::vector<const char*> bytes;
    const CommandLine command_line{argc, argv, "+:h", long_options.data(), true, true};
    if (!parse_command_line(
            command_line, shared,
            [&](int code, const char*) {
                json = json || code == json_option;
                return true;
            },
            bytes)) {
        return status_trouble;
    }
    if (const std::optional<int> answered = answer_shared_options(shared, explain_usage)) {
        return *answered;
    }
    if (bytes.size() != 1 && bytes.size() != 3) {
        usage_error("explain", {bytes.empty() || bytes.size() == 2 ? "missing bytes: " : "too many arguments: ",
                                "expected BYTE2 BYTE1 BYTE0 or one BYTES"});
        return status_trouble;
    }
    neldec::Encoding e{};
    std::uint16_t wide_high = 0;
    std::uint16_t wide_low = 0;
    if (bytes.size() == 1) {
        const auto read = neldec::read_encoding(bytes[0]);
        if (!read) {
            usage_error("explain",
                        {"'", shown(bytes[0]), "': not six hex digits or three hex bytes (7D002D, \"7D 00 2D\")"});
            return status_trouble;
        }
        e = *read;
        if (!json) {
            write_line({"\"", bytes[0], "\" reads as ", hex_bytes(e), "; neldec itself takes three arguments: neldec ",
                        hex_bytes(e)});
        }
    } else {
        // neldec's reading: the control byte is the low byte of the first
        // argument, the mantissa (high * 256 + low) modulo 0x10000.
        std::uint16_t control = 0;
        if (json) {
            control = neldec::parse_hex_argument(bytes[0]);
            wide_high = neldec::parse_hex_argument(bytes[1]);
            wide_low = neldec::parse_hex_argument(bytes[2]);
        } else {
            control = explain_argument("Byte2", bytes[0], "only its low byte is the control byte");
            wide_high = explain_argument("Byte1", bytes[1], "its bits above the low byte fall out of the mantissa");
            wide_low = explain_argument("Byte0", bytes[2], "it is added to Byte1 x 256 and carries into it");
        }
        const auto word = static_cast<std::uint16_t>(wide_high * 256U + wide_low);
        e = {static_cast<std::uint8_t>(control & 0xFFU), static_cast<std::uint8_t>(word >> 8U),
             static_cast<std::uint8_t>(word & 0xFFU)};
    }
    const neldec::Explanation x = neldec::explain(e);
    if (json) {
        write_out(neldec_rendering::explanation_json(x));
        write_out('\n');
        return finish_output(x.valid ? 0 : 1);
    }
    return finish_output(write_explanation(x, wide_high, wide_low));
}

}  // namespace nelfp
