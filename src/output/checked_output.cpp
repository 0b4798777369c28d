#include "checked_output.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace neldec_output {
namespace {

using Buffered = detail::OutputBuffer;

Buffered& out() {
    return detail::output_buffer;
}

void note_loss(Buffered& b) {
    if (!b.lost) {
        b.lost = true;
        b.reason = errno;
    }
}

void flush_buffer(Buffered& b) {
    if (b.used != 0 && !b.lost) {
        errno = 0;
        if (std::fwrite(b.bytes.data(), 1, b.used, stdout) != b.used) {
            note_loss(b);
        }
    }
    b.used = 0;
}

}  // namespace

void write_out(std::string_view text) {
    Buffered& b = out();
    while (!text.empty()) {
        if (b.used == b.bytes.size()) {
            flush_buffer(b);
        }
        const std::size_t part = std::min(text.size(), b.bytes.size() - b.used);
        std::memcpy(b.bytes.data() + b.used, text.data(), part);
        b.used += part;
        text.remove_prefix(part);
    }
}

void write_out(char c) {
    Buffered& b = out();
    if (b.used == b.bytes.size()) {
        flush_buffer(b);
    }
    b.bytes[b.used++] = c;
}

char* detail::flush_for_space() {
    Buffered& b = out();
    flush_buffer(b);
    return b.bytes.data() + b.used;
}

int finish_output(std::string_view program, int status, int failure_status) {
    Buffered& b = out();
    flush_buffer(b);
    errno = 0;
    if (std::fflush(stdout) != 0) {
        note_loss(b);
    }
    // Closing, not just flushing, also reports errors that surface only at close.
    errno = 0;
    if (std::fclose(stdout) != 0) {  // NOLINT(cppcoreguidelines-owning-memory)
        note_loss(b);
    }
    if (!b.lost) {
        return status;
    }
    const std::string_view name = program;
    std::fwrite(name.data(), 1, name.size(), stderr);
    if (b.reason != 0) {
        std::fprintf(stderr, ": write error: %s\n", std::strerror(b.reason));
    } else {
        std::fputs(": write error\n", stderr);
    }
    return failure_status;
}

}  // namespace neldec_output
