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
#include "records/record_line.hpp"
#include "rendering/explanation.hpp"
#include "rendering/hex.hpp"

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

// Space through tilde, the printable ASCII range, is quoted as it is; a tab or a byte of a UTF-8
// sequence would garble the line and is named by its value, a tab as byte 09.
std::string shown_character(char c) {
    if (c >= ' ' && c <= '~') {
        return std::string("'") + c + "'";
    }
    // Plain char may be signed, so the cast keeps a byte such as 0xE9 from going negative before
    // it is turned into digits.
    return "byte " + neldec_rendering::hex_byte(static_cast<std::uint8_t>(c));
}

// The parts are views, not copies. Temporaries such as the result of shown() live until the end of
// the calling statement, which is long enough here, but no part may be kept after the return.
void write_line(std::initializer_list<std::string_view> parts) {
    for (const std::string_view part : parts) {
        write_out(part);
    }
    write_out('\n');
}

// How one argument reads, and why when it reads as anything but its text.
std::uint16_t explain_argument(std::string_view name, const char* text, std::string_view wide_note) {
    // The value comes from the library's own parser alone. The digit count below only finds words
    // for the result and never changes it.
    const std::uint16_t value = neldec::parse_hex_argument(text);
    const std::string_view given(text);
    std::size_t digits = 0;
    // Afterwards digits is both the number of leading hex digits and the index of the character
    // that ended them, if there is one.
    while (digits < given.size() && neldec::hex_digit_value(given[digits]) >= 0) {
        ++digits;
    }
    std::string note;
    // At most one of these reasons is given, and the empty text is tested before given[0] is read.
    // For 7G, digits is 1 and the note says that 'G' ends the number.
    if (digits == 0) {
        note = given.empty() ? ": no hex digits" : ": it starts with " + shown_character(given[0]) + ", no hex digit";
    } else if (digits < given.size()) {
        note = ": the " + shown_character(given[digits]) + " ends the number";
    } else if (digits > 4) {
        note = ": only the last four digits count";
    }
    // A value wider than a byte is still used whole, so the caller's words on what becomes the
    // high bits are added: after "; " when a reason is already there, otherwise after ": ".
    if (value > 0xFF) {
        note += note.empty() ? ": " : "; ";
        note += wide_note;
    }
    write_line({name, " \"", shown(given), "\" reads as ", neldec_rendering::hex_number(value), note});
    return value;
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
    // The leading + is getopt's sign to stop at the first operand, so in 7D -x 2D the -x stays an
    // argument to be read as a byte.
    const CommandLine command_line{argc, argv, "+:h", long_options.data(), true, true};
    if (!parse_command_line(
            command_line, shared,
            [&](int code, const char*) {
                // Once set, json stays set, whatever options follow.
                json = json || code == json_option;
                return true;
            },
            bytes)) {
        return status_trouble;
    }
    // Help and version are answered before the arguments are counted, so both work with no bytes
    // given.
    if (const std::optional<int> answered = answer_shared_options(shared, explain_usage)) {
        return *answered;
    }
    // None or two arguments are reported as missing bytes, four or more as too many.
    if (bytes.size() != 1 && bytes.size() != 3) {
        usage_error("explain", {bytes.empty() || bytes.size() == 2 ? "missing bytes: " : "too many arguments: ",
                                "expected BYTE2 BYTE1 BYTE0 or one BYTES"});
        return status_trouble;
    }
    neldec::Encoding e{};
    // Both stay 0 when one argument holds all the bytes, which keeps the source note further down
    // empty.
    std::uint16_t wide_high = 0;
    std::uint16_t wide_low = 0;
    if (bytes.size() == 1) {
        // Unlike the three-argument form, which makes a value of whatever text it gets, this form
        // can refuse its argument, and that is bad usage, not an invalid value.
        const auto read = neldec::read_encoding(bytes[0]);
        if (!read) {
            usage_error("explain",
                        {"'", shown(bytes[0]), "': ", neldec_records::not_a_record_text, " (\"7D 00 2D\", 7D002D)"});
            return status_trouble;
        }
        e = *read;
        // With --json no such line may come first, since the output has to stay a single JSON
        // object.
        if (!json) {
            const std::string spaced = neldec_rendering::hex_text(e, " ");
            write_line(
                {"\"", bytes[0], "\" reads as ", spaced, "; neldec itself takes three arguments: neldec ", spaced});
        }
    } else {
        // neldec's reading: the control byte is the low byte of the first
        // argument, the mantissa (high * 256 + low) modulo 0x10000.
        std::uint16_t control = 0;
        // Both branches parse alike; the second also writes a line for each argument as it goes.
        if (json) {
            control = neldec::parse_hex_argument(bytes[0]);
            wide_high = neldec::parse_hex_argument(bytes[1]);
            wide_low = neldec::parse_hex_argument(bytes[2]);
        } else {
            control = explain_argument("Byte2", bytes[0], "only its low byte is the control byte");
            wide_high = explain_argument("Byte1", bytes[1], "its bits above the low byte fall out of the mantissa");
            wide_low = explain_argument("Byte0", bytes[2], "it is added to Byte1 x 256 and carries into it");
        }
        // The sum is taken in unsigned arithmetic and then cut to 16 bits. High 0102 and low 0003
        // give 10203, kept as 0203; high 01 and low 01FF give 02FF, the low argument carrying into
        // the high byte.
        const auto word = static_cast<std::uint16_t>(wide_high * 256U + wide_low);
        // Only the low byte of the first argument counts, so 17D gives the control byte 7D.
        e = {static_cast<std::uint8_t>(control & 0xFFU), static_cast<std::uint8_t>(word >> 8U),
             static_cast<std::uint8_t>(word & 0xFFU)};
    }
    // An invalid encoding is explained and printed like a valid one; x.valid only decides the exit
    // status.
    const neldec::Explanation x = neldec::explain(e);
    if (json) {
        write_out(neldec_rendering::explanation_json(x));
        write_out('\n');
    } else {
        // Where neldec's mantissa came from, when its arguments did not fit a byte.
        std::string source;
        if (wide_high > 0xFF || wide_low > 0xFF) {
            // The numbers in this text are all hexadecimal: 100 is the 256 and 10000 the 65536 of
            // the sum above.
            source = "from " + neldec_rendering::hex_number(wide_high) + " x 100 + " +
                     neldec_rendering::hex_number(wide_low) + " modulo 10000";
        }
        write_out('\n');
        write_out(neldec_rendering::explanation_text(x, source));
    }
    // Lost output turns either result into status_trouble, so 0 and 1 are returned only when the
    // explanation was written.
    return finish_output(x.valid ? 0 : 1);
}

}  // namespace nelfp
