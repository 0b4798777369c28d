#include "record_csv.hpp"

#include <neldec/hex_text.hpp>

#include <array>
#include <charconv>

namespace neldec_rendering {
namespace {

void append_number(std::string& out, std::uint64_t n) {
    std::array<char, 24> digits{};
    auto* const end = std::to_chars(digits.data(), digits.data() + digits.size(), n).ptr;
    out.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

}  // namespace

void append_csv_field(std::string& out, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

void append_csv_record(std::string& out, const CsvRecord& record, neldec::TextFormat format) {
    append_csv_field(out, record.file);
    out += ',';
    if (record.line != 0) {
        append_number(out, record.line);
    }
    out += ',';
    append_number(out, record.offset);
    std::array<char, 9> bytes{};
    neldec::write_hex_bytes(bytes.data() + 1, record.encoding, ',');
    bytes[0] = ',';
    out.append(bytes.data(), bytes.size());
    out += record.result.valid ? ",true," : ",false,";
    if (record.result.valid) {
        std::array<char, neldec::max_text_length> text{};
        const auto written = neldec::to_chars(text.data(), text.data() + text.size(), record.result.value, format);
        out.append(text.data(), static_cast<std::size_t>(written.ptr - text.data()));
    }
    out += '\n';
}

}  // namespace neldec_rendering
