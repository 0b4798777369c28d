#pragma once

// The page's dump panel: a chosen file or a pasted hex dump, read by the
// readers and the record policy nelfp decode uses, decoded with the
// library's block decoder, and shown as rows, as a plot's arrays and as
// nelfp decode's CSV.
#include <neldec/three_byte_value.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/hex_dump.hpp"
#include "records/record_policy.hpp"

namespace neldec_web {

// How a chosen file's bytes are read: packed records, a hex dump, or, until
// chosen, told apart (a file of text that reads as a dump is one).
enum class FileForm : std::uint8_t { unread, binary, hex };

struct Dump {
    std::string file = "-";           // the file's name, or "-" for pasted text, as nelfp names standard input
    std::vector<std::uint8_t> bytes;  // a chosen file's bytes, then the records' bytes
    FileForm form = FileForm::unread;
    std::uint64_t origin = 0;  // the offset of bytes[0]: a dump's first offset
    neldec_records::Layout layout;
    // Record k's value and valid flag, for the plot to read in place.
    std::vector<float> values;
    std::vector<std::uint8_t> valid;
};

// The most bytes the page takes, from a file or a dump: its memory must
// also hold the decoded arrays.
inline constexpr std::size_t longest_dump = 64U << 20U;
// The longest file the page takes as a text dump, whose bytes are a third
// of its text or less.
inline constexpr std::size_t longest_dump_file = 4 * longest_dump;

// The dump's problem as the page words it: line 3: "token": what.
[[nodiscard]] std::string dump_message(const neldec_records::DumpProblem& problem);

// Whether a file's bytes are all text (printable ASCII, tabs and line
// ends), as a text dump's are.
[[nodiscard]] bool holds_text(std::span<const std::uint8_t> bytes);

// "1000 records, 100 invalid, from 3000 bytes".
[[nodiscard]] std::string dump_summary(std::uint64_t records, std::uint64_t invalid, std::uint64_t bytes);

// The layout of that byte order, skip and stride, as the page's fields give
// them: what is wrong with them, or empty.
[[nodiscard]] std::string read_layout(std::string_view order, double skip, double stride,
                                      neldec_records::Layout& layout);

// Reads a pasted hex dump into dump.bytes, in the forms nelfp decode --hex
// reads, the offsets' radix stated or not ("", "o", "d", "x"):
// {"ok":true} or {"ok":false,"message":"line 3: \"...\": what is wrong"}.
[[nodiscard]] std::string read_dump_text(Dump& dump, std::string_view text, std::string_view radix = {});

// Reads a chosen file's bytes, held in dump.bytes, as `form`: "binary",
// "hex", or "auto" (or "") to tell them apart: a file of text (printable
// ASCII, tabs and line ends) that reads as a dump is one, any other is
// packed records. {"ok":true,"form":"hex"} or {"ok":true,"form":"binary"};
// a file of text that no dump form reads is refused, with "form":"hex" and
// the message, for the page to offer packed bytes instead.
[[nodiscard]] std::string read_file(Dump& dump, std::string_view form, std::string_view radix = {});

// Decodes dump.bytes in the layout of that byte order, skip and stride
// (whole numbers of bytes, as the page's fields give them); a file's bytes
// not given to read_file are packed records. Says what came of it: the count of records
// and of invalid ones; where the bytes end inside a record or before the
// skip, "ok" is false and "message" says so, as nelfp does, the records
// before it decoded all the same.
[[nodiscard]] std::string decode_dump(Dump& dump, std::string_view order, double skip, double stride);

// Records [first, first + count) as rows of [offset, "7D 00 2D", valid,
// value in the format of that name].
[[nodiscard]] std::string dump_rows_json(const Dump& dump, std::size_t first, std::size_t count,
                                         std::string_view format);

// Records [first, first + count) as nelfp decode --csv writes them, its
// header first when `first` is 0.
[[nodiscard]] std::string dump_csv(const Dump& dump, std::size_t first, std::size_t count, std::string_view format);

}  // namespace neldec_web
