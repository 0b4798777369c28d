#include "record_reader.hpp"

#include <cstddef>

namespace nelfp {
namespace {

bool is_blank(char c) noexcept {
    return c == ' ' || c == '\t';
}

int hex_value(char c) noexcept {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The value of a run of hex digits, or -1 if any character is not one.
int hex_run(std::string_view digits) noexcept {
    int value = 0;
    for (const char c : digits) {
        const int digit = hex_value(c);
        if (digit < 0) {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

std::string_view trimmed(std::string_view line) noexcept {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    while (!line.empty() && is_blank(line.front())) {
        line.remove_prefix(1);
    }
    while (!line.empty() && is_blank(line.back())) {
        line.remove_suffix(1);
    }
    return line;
}

RecordLine malformed(std::string_view problem, std::string_view token = {}) noexcept {
    return {LineKind::malformed, {}, problem, token};
}

// Splits a trimmed line at its blanks into up to three fields; returns
// how many it found, or 4 for more than three.
std::size_t split_fields(std::string_view line, std::array<std::string_view, 3>& fields) noexcept {
    std::size_t count = 0;
    while (!line.empty()) {
        if (count == fields.size()) {
            return count + 1;
        }
        std::size_t end = 0;
        while (end < line.size() && !is_blank(line[end])) {
            ++end;
        }
        fields[count++] = line.substr(0, end);
        line.remove_prefix(end);
        while (!line.empty() && is_blank(line.front())) {
            line.remove_prefix(1);
        }
    }
    return count;
}

}  // namespace

RecordLine read_record_line(std::string_view line) noexcept {
    // The common form, "7D 00 2D", read straight away.
    if (line.size() == 8 && line[2] == ' ' && line[5] == ' ') {
        const int control = hex_run(line.substr(0, 2));
        const int high = hex_run(line.substr(3, 2));
        const int low = hex_run(line.substr(6, 2));
        if (control >= 0 && high >= 0 && low >= 0) {
            return {
                LineKind::record,
                {static_cast<std::uint8_t>(control), static_cast<std::uint8_t>(high), static_cast<std::uint8_t>(low)},
                {},
                {}};
        }
    }
    line = trimmed(line);
    if (line.empty() || line.front() == '#') {
        return {LineKind::skipped, {}, {}, {}};
    }
    std::array<std::string_view, 3> fields{};
    const std::size_t count = split_fields(line, fields);
    if (count > fields.size()) {
        return malformed("expected three hex bytes or six hex digits, found more");
    }

    RecordLine record{LineKind::record, {}, {}, {}};
    if (count == 1) {
        const int value = fields[0].size() == 6 ? hex_run(fields[0]) : -1;
        if (value < 0) {
            return malformed("not three hex bytes or six hex digits", fields[0]);
        }
        record.bytes = {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8 & 0xFF),
                        static_cast<std::uint8_t>(value & 0xFF)};
        return record;
    }
    if (count != 3) {
        return malformed("expected three hex bytes or six hex digits, found two fields");
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::string_view digits = fields[i];
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
            digits.remove_prefix(2);
        }
        const int value = digits.size() <= 2 && !digits.empty() ? hex_run(digits) : -1;
        if (value < 0) {
            return malformed("not a hex byte (one or two hex digits, 0x allowed)", fields[i]);
        }
        record.bytes[i] = static_cast<std::uint8_t>(value);
    }
    return record;
}

}  // namespace nelfp
