#pragma once

// Every byte the program writes goes through these functions, into the
// tools' checked standard output, so scripts can rely on the exact output.
namespace neldec_console {

void print_banner();
void print_usage_error();
void print_invalid_data();
void print_answer(float value);

// Flushes and closes standard output. If any write to it failed, says so on
// standard error and returns 1, so that a lost answer never looks like
// success; otherwise returns `status`.
[[nodiscard]] int finish_output(int status);

}  // namespace neldec_console
