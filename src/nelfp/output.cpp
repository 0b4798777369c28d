#include "output.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace nelfp {
namespace {

// Standard output's own state, as global as the stream.
struct Buffered {
    std::array<char, 1 << 16> bytes;
    std::size_t used;
    bool lost;
    int reason;
};

Buffered& out() {
    static Buffered buffered{};
    return buffered;
}

void note_loss(Buffered& b) {
    if (!b.lost) {
        b.lost = true;
        b.reason = errno;
    }
}

void flush_buffer(Buffered& b) {
    if (b.used != 0 && !b.lost && std::fwrite(b.bytes.data(), 1, b.used, stdout) != b.used) {
        note_loss(b);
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

void write_hex_byte(std::uint8_t byte) {
    constexpr std::string_view hex = "0123456789ABCDEF";
    write_out(hex[byte >> 4U]);
    write_out(hex[byte & 0xFU]);
}

int finish_output(int status) {
    Buffered& b = out();
    flush_buffer(b);
    if (std::fflush(stdout) != 0) {
        note_loss(b);
    }
    // Closing, not just flushing, also reports errors that surface only at close.
    if (std::fclose(stdout) != 0) {  // NOLINT(cppcoreguidelines-owning-memory)
        note_loss(b);
    }
    if (!b.lost) {
        return status;
    }
    if (b.reason != 0) {
        complain({"write error: ", std::strerror(b.reason)});
    } else {
        complain({"write error"});
    }
    return status_trouble;
}

void complain(std::initializer_list<std::string_view> parts) {
    std::fputs("nelfp: ", stderr);
    for (const std::string_view part : parts) {
        std::fwrite(part.data(), 1, part.size(), stderr);
    }
    std::fputc('\n', stderr);
}

}  // namespace nelfp
