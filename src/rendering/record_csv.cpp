/*
 * Turns decoded records into CSV rows, singly or a run at a time, and quotes the fields that need
 * it. The two row writers check the room first and then share write_row, which takes the offset as
 * a callable: converted afresh for a single record, copied from digits counted up for a run. The
 * file column goes in as it is given, so it must have been through csv_file_field() beforehand.
 * The functions that append to a string grow it to the worst case, write in place and cut it back
 * to the end they reached.
 */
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

namespace {

// A row, its offset written by put_offset(out), which returns its end; in
// room that the caller made.
template <class PutOffset>
char* write_row(char* out, std::string_view file_field, std::uint64_t line, PutOffset put_offset, neldec::Encoding e,
                neldec::DecodeResult result, neldec::TextFormat format) noexcept {
    using namespace std::string_view_literals;
    // Both callers have made sure of this much room, so the conversions below take .ptr without
    // looking at ec.
    char* const last = out + csv_record_room(file_field);
    out = put(out, file_field);
    *out++ = ',';
    if (line != 0) {
        out = std::to_chars(out, last, line).ptr;
    }
    *out++ = ',';
    out = put_offset(out);
    *out++ = ',';
    out = neldec::write_hex_bytes(out, last, e, ",").ptr;
    // The comma after false stays, with an empty value behind it, so an invalid record's row still
    // has the header's eight columns.
    if (!result.valid) {
        return put(out, ",false,\n"sv);
    }
    out = put(out, ",true,"sv);
    out = neldec::to_chars(out, last, result.value, format).ptr;
    *out++ = '\n';
    return out;
}

}  // namespace

std::to_chars_result write_csv_record(char* first, char* last, const CsvRecord& record,
                                      neldec::TextFormat format) noexcept {
    if (static_cast<std::size_t>(last - first) < csv_record_room(record.file_field)) {
        return {last, std::errc::value_too_large};
    }
    const auto put_offset = [&](char* out) { return std::to_chars(out, last, record.offset).ptr; };
    return {write_row(first, record.file_field, record.line, put_offset, record.encoding, record.result, format),
            std::errc{}};
}

std::to_chars_result write_csv_records(char* first, char* last, std::string_view file_field, const PackedRecords& run,
                                       neldec::TextFormat format) noexcept {
    return write_packed_rows(first, last, csv_record_room(file_field), run,
                             [&](char* out, const auto& put_offset, neldec::Encoding e, neldec::DecodeResult result) {
                                 return write_row(out, file_field, 0, put_offset, e, result, format);
                             });
}

void append_csv_field(std::string& out, std::string_view text) {
    const std::size_t at = out.size();
    // The worst case is a text of nothing but quotes: two of them are doubled to four and enclosed
    // by two more, 2 * 2 + 2 = 6. The resize may move the characters of `out`, so `text` must not
    // point into it.
    out.resize(at + 2 * text.size() + 2);
    out.resize(static_cast<std::size_t>(put_field(out.data() + at, text) - out.data()));
}

void append_csv_record(std::string& out, const CsvRecord& record, neldec::TextFormat format) {
    const std::size_t at = out.size();
    out.resize(at + csv_record_room(record.file_field));
    // Cannot run out of room: the range is exactly the csv_record_room() that the call asks for.
    const std::to_chars_result written = write_csv_record(out.data() + at, out.data() + out.size(), record, format);
    out.resize(static_cast<std::size_t>(written.ptr - out.data()));
}

}  // namespace neldec_rendering
