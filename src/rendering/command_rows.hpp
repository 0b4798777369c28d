#pragma once

// The CSV rows and JSON lines of nelfp encode and check, in the shape of
// decode's: a header line naming the columns, then a row for each answer;
// or one JSON object a line with the same members.
#include <neldec/three_byte_encoding.hpp>
#include <neldec/three_byte_value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace neldec_rendering {

// line: the input line of the number, empty (null) for an argument; number:
// as given; status: ok, not_a_number or out_of_range; control, high, low:
// the encoding, empty when none; value: what it decodes to, the shortest
// text that reads back as the same float. With --verbose, also exact: every
// digit of the value; difference: value minus number, exactly.
inline constexpr std::string_view encode_csv_header = "line,number,status,control,high,low,value\n";
inline constexpr std::string_view encode_verbose_csv_header =
    "line,number,status,control,high,low,value,exact,difference\n";

struct EncodeRow {
    std::uint64_t line;  // 0 for an argument
    std::string_view number;
    neldec::EncodeStatus status;
    neldec::Encoding encoding;  // when status is ok
    float value;                // when status is ok
    bool verbose;
    std::string_view exact;       // when verbose and ok
    std::string_view difference;  // when verbose and ok
};

void append_encode_csv(std::string& out, const EncodeRow& row);
void append_encode_json(std::string& out, const EncodeRow& row);

// file, line and number as decode's; control, high, low: the bytes given;
// value: what they decode to (empty when invalid); expected: the value the
// number rounds to, and encoding its canonical bytes as six hex digits
// (both empty when out of range); result: pass, wrong_value, invalid,
// out_of_range or not_canonical.
inline constexpr std::string_view check_csv_header =
    "file,line,number,control,high,low,value,expected,encoding,result\n";

struct CheckRow {
    std::string_view file;
    std::uint64_t line;
    std::string_view number;
    neldec::Encoding bytes;
    neldec::DecodeResult decoded;
    std::optional<neldec::EncodeResult> expected;  // none when out of range
    std::string_view result;
};

void append_check_csv(std::string& out, const CheckRow& row);
void append_check_json(std::string& out, const CheckRow& row);

}  // namespace neldec_rendering
