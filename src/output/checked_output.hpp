#pragma once

// Standard output through one buffer, checked and closed before a program
// reports success: a lost answer must never look like one. The first write
// that fails is remembered, and nothing is written after it.
#include <array>
#include <cstddef>
#include <string_view>

namespace neldec_output {

void write_out(std::string_view text);
void write_out(char c);

namespace detail {

// Standard output's own state, as global as the stream.
struct OutputBuffer {
    std::array<char, std::size_t{1} << 16U> bytes;
    std::size_t used;
    bool lost;
    int reason;  // errno of the first failure
};
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): as global as the stream
inline OutputBuffer output_buffer{};

// Writes the buffer out to make room.
char* flush_for_space();

}  // namespace detail

// Room for `size` bytes (at most output_room) straight in the buffer, for
// writers that format in place: write there, then hand back the end.
inline constexpr std::size_t output_room = 4096;
[[nodiscard]] inline char* output_space(std::size_t size) {
    detail::OutputBuffer& b = detail::output_buffer;
    return b.bytes.size() - b.used >= size ? b.bytes.data() + b.used : detail::flush_for_space();
}
inline void output_written(const char* end) {
    detail::OutputBuffer& b = detail::output_buffer;
    b.used = static_cast<std::size_t>(end - b.bytes.data());
}

// For programs that write large blocks and flush as they go: standard
// output loses the C library's own buffer, so that the buffer here is the
// only one and every flush is one write.
void write_through();

// Writes out what the buffer holds, now.
void flush_out();

// Whether a write has failed: a program stops then, as nothing more can
// get out.
[[nodiscard]] inline bool output_lost() noexcept {
    return detail::output_buffer.lost;
}

// Writes the buffer out, flushes and closes standard output. Returns
// `status` when every byte got out; otherwise writes "PROGRAM: write error:
// REASON" to standard error and returns `failure_status`.
[[nodiscard]] int finish_output(std::string_view program, int status, int failure_status);

}  // namespace neldec_output
