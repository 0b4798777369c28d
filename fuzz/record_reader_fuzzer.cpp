// Reads any line as a text record and checks what must hold for every
// line: a record reads back the same from its own canonical text, and only
// hex digits, an x of a 0x, and blanks can make a record.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "record_reader.hpp"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Exactly as long as the line, so a read past its end is caught.
    const std::string line(reinterpret_cast<const char*>(data), size);
    const nelfp::RecordLine record = nelfp::read_record_line(line);
    if (record.kind == nelfp::LineKind::malformed) {
        check(!record.problem.empty());
        check(record.token.empty() ||
              (record.token.data() >= line.data() && record.token.data() + record.token.size() <= line.data() + size));
        return 0;
    }
    if (record.kind == nelfp::LineKind::skipped) {
        return 0;
    }
    check(line.find_first_not_of("0123456789abcdefABCDEFxX \t\r") == std::string::npos);
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%02X %02X %02X", record.bytes[0], record.bytes[1], record.bytes[2]);
    const nelfp::RecordLine again = nelfp::read_record_line(text.data());
    check(again.kind == nelfp::LineKind::record && again.bytes == record.bytes);
    return 0;
}
