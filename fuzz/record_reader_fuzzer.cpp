// Reads any line as a text record and checks what must hold for every
// line: a record reads back the same from its own canonical text, and only
// hex digits, an x of a 0x, blanks and separators, then a comment, can make
// a record.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "records/record_line.hpp"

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
    const neldec_records::RecordLine record = neldec_records::read_record_line(line);
    if (record.kind != neldec_records::LineKind::record) {
        return 0;
    }
    const std::string_view before_comment = std::string_view(line).substr(0, line.find('#'));
    check(before_comment.find_first_not_of("0123456789abcdefABCDEFxX \t\r,;:") == std::string_view::npos);
    const neldec::Encoding e = record.encoding;
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%02X %02X %02X", e.control, e.high, e.low);
    const neldec_records::RecordLine again = neldec_records::read_record_line(text.data());
    check(again.kind == neldec_records::LineKind::record && again.encoding == e);
    return 0;
}
