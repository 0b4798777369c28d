#pragma once

// The page's dump panel: a binary file or a pasted hex dump, decoded with
// the library's block decoder in the layouts nelfp decode offers, and shown
// as rows, as a plot's arrays and as nelfp decode's CSV.
#include <neldec/three_byte_value.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace neldec_web {

struct Dump {
    std::string file = "-";  // the file's name, or "-" for pasted text, as nelfp names standard input
    std::vector<std::uint8_t> bytes;
    std::size_t skip = 0;
    neldec::RecordLayout layout;
    // Record k's value and valid flag, for the plot to read in place.
    std::vector<float> values;
    std::vector<std::uint8_t> valid;
};

// The most bytes the page takes, from a file or a dump: its memory must
// also hold the decoded arrays.
inline constexpr std::size_t longest_dump = 64U << 20U;

// Reads a pasted hex dump into dump.bytes: {"ok":true} or the line and
// what is wrong with it.
[[nodiscard]] std::string read_dump_text(Dump& dump, std::string_view text);

// Decodes dump.bytes after `skip` bytes in the layout of that byte order
// and stride, and says what came of it: the count of records and of invalid
// ones, and the bytes at the end that make no whole record.
[[nodiscard]] std::string decode_dump(Dump& dump, std::string_view order, std::size_t skip, std::size_t stride);

// Records [first, first + count) as rows of [offset, "7D 00 2D", valid,
// value in the format of that name].
[[nodiscard]] std::string dump_rows_json(const Dump& dump, std::size_t first, std::size_t count,
                                         std::string_view format);

// Records [first, first + count) as nelfp decode --csv writes them, its
// header first when `first` is 0.
[[nodiscard]] std::string dump_csv(const Dump& dump, std::size_t first, std::size_t count, std::string_view format);

}  // namespace neldec_web
