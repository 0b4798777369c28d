#include "record_csv.hpp"

#include <neldec/hex_text.hpp>

#include <algorithm>
#include <system_error>

namespace neldec_rendering {
namespace {

char* put(char* out, std::string_view text) noexcept {
    return std::copy(text.begin(), text.end(), out);
}

// A field with a comma, a quote or a line break is quoted, its quotes doubled.
char* put_field(char* out, std::string_view text) noexcept {
    const bool plain =
        std::none_of(text.begin(), text.end(), [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
    if (plain) {
        return put(out, text);
    }
    *out++ = '"';
    for (const char c : text) {
        if (c == '"') {
            *out++ = '"';
        }
        *out++ = c;
    }
    *out++ = '"';
    return out;
}

}  // namespace

std::string csv_file_field(std::string_view file) {
    std::string field;
    append_csv_field(field, file);
    return field;
}

std::to_chars_result write_csv_record(char* first, char* last, const CsvRecord& record,
                                      neldec::TextFormat format) noexcept {
    using namespace std::string_view_literals;
    if (static_cast<std::size_t>(last - first) < csv_record_room(record.file_field)) {
        return {last, std::errc::value_too_large};
    }
    char* out = put(first, record.file_field);
    *out++ = ',';
    if (record.line != 0) {
        out = std::to_chars(out, last, record.line).ptr;
    }
    *out++ = ',';
    out = std::to_chars(out, last, record.offset).ptr;
    *out++ = ',';
    out = neldec::write_hex_bytes(out, last, record.encoding, ",").ptr;
    if (!record.result.valid) {
        return {put(out, ",false,\n"sv), std::errc{}};
    }
    out = put(out, ",true,"sv);
    out = neldec::to_chars(out, last, record.result.value, format).ptr;
    *out++ = '\n';
    return {out, std::errc{}};
}

void append_csv_field(std::string& out, std::string_view text) {
    const std::size_t at = out.size();
    out.resize(at + 2 * text.size() + 2);
    out.resize(static_cast<std::size_t>(put_field(out.data() + at, text) - out.data()));
}

void append_csv_record(std::string& out, const CsvRecord& record, neldec::TextFormat format) {
    const std::size_t at = out.size();
    out.resize(at + csv_record_room(record.file_field));
    const std::to_chars_result written = write_csv_record(out.data() + at, out.data() + out.size(), record, format);
    out.resize(static_cast<std::size_t>(written.ptr - out.data()));
}

}  // namespace neldec_rendering
