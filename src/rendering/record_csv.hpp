#pragma once

// The CSV rows of decoded records, for nelfp decode --csv and the page's
// download, which must be the same bytes.
#include <neldec/number_text.hpp>
#include <neldec/three_byte_value.hpp>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "packed_records.hpp"

namespace neldec_rendering {

// file: the input's name, "-" for standard input or pasted text; line: the
// text line the record came from, empty for packed and hex input; offset:
// the byte offset of the record's first byte from the start of its file;
// control, high, low: the record's bytes as two hex digits, whatever the
// order they were stored in; valid: true or false; value: its text in the
// chosen format, empty when invalid.
inline constexpr std::string_view record_csv_header = "file,line,offset,control,high,low,valid,value\n";

struct CsvRecord {
    std::string_view file_field;  // the file's field, as csv_file_field() writes it
    std::uint64_t line;           // 0 for none
    std::uint64_t offset;
    neldec::Encoding encoding;
    neldec::DecodeResult result;
};

// The file column of a file's rows: its name, quoted where it holds a
// comma, a quote or a line break, its quotes doubled. Made once a file, as
// each of its millions of rows begins with it.
[[nodiscard]] std::string csv_file_field(std::string_view file);

// Room that always holds a row of a file of that field: two numbers, the
// bytes, the flag and the text.
[[nodiscard]] constexpr std::size_t csv_record_room(std::string_view file_field) noexcept {
    return file_field.size() + neldec::max_text_length + 96;
}

// Writes one row and its LF into [first, last), as std::to_chars does. A
// dump has millions of rows, written in place.
[[nodiscard]] std::to_chars_result write_csv_record(char* first, char* last, const CsvRecord& record,
                                                    neldec::TextFormat format) noexcept;
// The rows of a run of packed records, into [first, last), which has
// csv_record_room(file_field) characters a record: a dump's millions, a run
// at a time.
[[nodiscard]] std::to_chars_result write_csv_records(char* first, char* last, std::string_view file_field,
                                                     const PackedRecords& run, neldec::TextFormat format) noexcept;
// The same, appended to `out`.
void append_csv_record(std::string& out, const CsvRecord& record, neldec::TextFormat format);

// Appends one field, quoted as the file name is, for the rows of other
// tables (nelfp encode and check).
void append_csv_field(std::string& out, std::string_view text);

}  // namespace neldec_rendering
