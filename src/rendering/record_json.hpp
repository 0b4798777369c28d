#pragma once

// The JSON line of a decoded record, for nelfp decode --json.
#include <neldec/number_text.hpp>
#include <neldec/three_byte_value.hpp>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "packed_records.hpp"

namespace neldec_rendering {

struct JsonRecord {
    std::string_view quoted_file;  // the input's name as json_string() writes it: "-" for standard input
    std::uint64_t line;            // the text line the record came from; 0 for none
    std::uint64_t offset;          // the byte offset of its first byte in its file
    neldec::Encoding encoding;
    neldec::DecodeResult result;
};

// What a line takes beyond its quoted file name, at the most.
inline constexpr std::size_t json_record_room = 2 * neldec::max_text_length + 160;

// Writes one object and its LF into [first, last), as std::to_chars does:
//   {"file":"log.txt","line":7,"offset":120,"bytes":"7D002D","valid":true,"value":0.045,"text":"0.05"}
// line is null for packed and hex input; value is the JSON number that
// reads back as the same float and text the value in `format`, both null
// for an invalid record. A range of quoted_file.size() + json_record_room
// always has room: a dump has millions of these lines, written in place.
[[nodiscard]] std::to_chars_result write_json_record(char* first, char* last, const JsonRecord& record,
                                                     neldec::TextFormat format) noexcept;

// The lines of a run of packed records, into [first, last), which has
// quoted_file.size() + json_record_room characters a record: a dump's
// millions, a run at a time.
[[nodiscard]] std::to_chars_result write_json_records(char* first, char* last, std::string_view quoted_file,
                                                      const PackedRecords& run, neldec::TextFormat format) noexcept;

// Writes the JSON number of a valid record's value at `out`: the shortest
// text that reads back as the same float, as std::to_chars writes it. Room
// for json_record_room characters must follow.
[[nodiscard]] char* write_json_value(char* out, char* last, neldec::Encoding e, float value) noexcept;

}  // namespace neldec_rendering
