/*
 * Collects standard output in one global 64 KiB buffer and remembers the first write error until
 * finish_output() turns it into an exit status. Nothing here locks the buffer, so its users must
 * not write at the same time. finish_output() comes last, as it closes the stream.
 */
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

// Writes `text` straight out; nothing once a write has failed.
void write_straight(Buffered& b, std::string_view text) {
    if (!text.empty() && !b.lost) {
        // Cleared so that a failure which sets no errno leaves the reason 0, not a stale error.
        errno = 0;
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
            note_loss(b);
        }
    }
}

void flush_buffer(Buffered& b) {
    write_straight(b, std::string_view(b.bytes.data(), b.used));
    // Emptied even after a loss, so writers still find room and their bytes are dropped.
    b.used = 0;
}

}  // namespace

void write_out(std::string_view text) {
    Buffered& b = out();
    // A block larger than the buffer goes out in one write, uncopied.
    if (text.size() >= b.bytes.size()) {
        // What is buffered came first and must go out first.
        flush_buffer(b);
        write_straight(b, text);
        return;
    }
    while (!text.empty()) {
        if (b.used == b.bytes.size()) {
            flush_buffer(b);
        }
        // With 65,000 bytes used, a text of 1,000 fills the last 536, and the other 464 follow the
        // flush.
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
    // The buffer is empty now, so its full size covers any request up to output_room.
    return b.bytes.data() + b.used;
}

void write_through() {
    // setvbuf() must come before any other operation on the stream.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

void flush_out() {
    Buffered& b = out();
    flush_buffer(b);
    errno = 0;
    if (!b.lost && std::fflush(stdout) != 0) {
        note_loss(b);
    }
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
    // If the flush failed too, its reason is the one kept.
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
