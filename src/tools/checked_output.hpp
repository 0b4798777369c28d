#pragma once

// Standard output through one buffer, checked and closed before a program
// reports success: a lost answer must never look like one.
#include <string_view>

namespace neldec_tools {

void write_out(std::string_view text);
void write_out(char c);

// Writes the buffer out, flushes and closes standard output. Returns
// `status` when every byte got out; otherwise writes "PROGRAM: write error:
// REASON" to standard error and returns `failure_status`.
[[nodiscard]] int finish_output(std::string_view program, int status, int failure_status);

}  // namespace neldec_tools
