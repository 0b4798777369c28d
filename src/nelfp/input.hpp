#pragma once

// Input files and standard input, read with the system's own reads: a read
// returns what a pipe holds instead of waiting to fill a buffer, and before
// a read that would wait the output so far can be written out.
#include <cstddef>
#include <cstdint>

namespace nelfp {

struct InputFile {
    int fd = -1;
    bool regular = false;  // a regular file, whose reads never wait
    bool owned = false;    // opened here, and closed by close_input
};

// Opens `path`, or takes standard input for "-". False with errno set when
// the file cannot be opened or is a directory (EISDIR).
[[nodiscard]] bool open_input(const char* path, InputFile& input);
void close_input(InputFile& input);

// Reads up to `size` bytes into `into`: how many, 0 at the end of the
// input, or -1 with errno set.
[[nodiscard]] std::ptrdiff_t read_input(const InputFile& input, char* into, std::size_t size);

// Whether a read now would wait for more input: a pipe or a terminal with
// nothing in it yet.
[[nodiscard]] bool input_would_wait(const InputFile& input);

// Whether standard output is a terminal, where a person reads each line as
// it comes (as grep decides its buffering); standard input's being one
// says nothing of where the output goes.
[[nodiscard]] bool output_is_a_terminal();

}  // namespace nelfp
