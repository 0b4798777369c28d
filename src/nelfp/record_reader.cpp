#include "record_reader.hpp"

#include <neldec/hex_text.hpp>

#include <array>

#include "tools/hex_digits.hpp"

namespace nelfp {

std::string_view without_comment(std::string_view line) noexcept {
    return trimmed(line.substr(0, line.find('#')));
}

RecordLine read_record_line(std::string_view line) noexcept {
    // The common form, "7D 00 2D", read straight away.
    if (line.size() == 8 && line[2] == ' ' && line[5] == ' ') {
        using neldec_tools::hex_digit;
        const std::array<int, 6> digits = {hex_digit(line[0]), hex_digit(line[1]), hex_digit(line[3]),
                                           hex_digit(line[4]), hex_digit(line[6]), hex_digit(line[7])};
        if ((digits[0] | digits[1] | digits[2] | digits[3] | digits[4] | digits[5]) >= 0) {
            return {LineKind::record,
                    {static_cast<std::uint8_t>(digits[0] << 4 | digits[1]),
                     static_cast<std::uint8_t>(digits[2] << 4 | digits[3]),
                     static_cast<std::uint8_t>(digits[4] << 4 | digits[5])}};
        }
    }
    line = without_comment(line);
    if (line.empty()) {
        return {LineKind::skipped, {}};
    }
    const auto encoding = neldec::read_encoding(line);
    if (!encoding) {
        return {LineKind::malformed, {}};
    }
    return {LineKind::record, *encoding};
}

}  // namespace nelfp
