#pragma once

// Standard output through one buffer, checked and closed before a program
// reports success: a lost answer must never look like one.
#include <cstddef>
#include <string_view>

namespace neldec_tools {

void write_out(std::string_view text);
void write_out(char c);

// Room for `size` bytes (at most output_room) straight in the buffer, for
// writers that format in place: write there, then hand back the end.
inline constexpr std::size_t output_room = 4096;
[[nodiscard]] char* output_space(std::size_t size);
void output_written(const char* end);

// Writes the buffer out, flushes and closes standard output. Returns
// `status` when every byte got out; otherwise writes "PROGRAM: write error:
// REASON" to standard error and returns `failure_status`.
[[nodiscard]] int finish_output(std::string_view program, int status, int failure_status);

}  // namespace neldec_tools
