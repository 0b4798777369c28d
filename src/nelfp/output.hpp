#pragma once

// Everything nelfp writes: standard output through the shared checked
// buffer, and messages on standard error.
#include <neldec/three_byte_value.hpp>

#include <initializer_list>
#include <string>
#include <string_view>

#include "output/checked_output.hpp"
#include "output/text_buffer.hpp"

namespace nelfp {

inline constexpr int status_trouble = 2;

using neldec_output::write_out;

// "7D 00 2D", or with no separator "7D002D".
void write_encoding(neldec_output::TextBuffer& out, neldec::Encoding e, std::string_view separator = " ");

// Appends the row that `render` writes into a string: a CSV row or a JSON
// line of the rendering layer. The string is kept from row to row.
template <class Row>
void append_row(neldec_output::TextBuffer& out, void (*render)(std::string&, const Row&), const Row& row) {
    thread_local std::string text;
    text.clear();
    render(text, row);
    out.append(text);
}

// Writes the buffer out and closes standard output. Returns `status`, or
// status_trouble after writing "nelfp: write error: <reason>" to standard
// error when anything written was lost.
[[nodiscard]] int finish_output(int status);

// "nelfp: " and the parts, then a line end, on standard error.
void complain(std::initializer_list<std::string_view> parts);

// Input as it may be shown in a message: control bytes, DEL and bytes
// beyond ASCII as \xHH, and anything past `longest` characters cut with
// "...".
[[nodiscard]] std::string shown(std::string_view input, std::size_t longest = 40);

}  // namespace nelfp
