/*
 * Writes encodings into a buffer, closes standard output with the exit status, and prints messages
 * on standard error. Text that came from the user goes through shown before it is handed to
 * complain, which writes its parts unchanged.
 */
#include "output.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "progress.hpp"
#include "rendering/hex.hpp"

namespace nelfp {

void write_encoding(neldec_output::TextBuffer& out, neldec::Encoding e, std::string_view separator) {
    out.append(neldec_rendering::hex_text(e, separator));
}

int finish_output(int status) {
    return neldec_output::finish_output("nelfp", status, status_trouble);
}

// The message is put together in a buffer of its own, with no allocation:
// "out of memory" must be said where no memory is to be had.
void complain(std::initializer_list<std::string_view> parts) {
    clear_progress_line();
    std::array<char, 4096> message{};
    std::size_t used = 0;
    const auto put = [&](std::string_view text) {
        while (!text.empty()) {
            if (used == message.size()) {
                std::fwrite(message.data(), 1, used, stderr);
                used = 0;
            }
            // Copies what fits and leaves the rest for the next turn: with 4090 bytes used, a text
            // of 10 goes in as 6, the buffer is written out, and 4 follow.
            const std::size_t part = std::min(text.size(), message.size() - used);
            std::copy_n(text.data(), part, message.data() + used);
            used += part;
            text.remove_prefix(part);
        }
    };
    put("nelfp: ");
    for (const std::string_view part : parts) {
        put(part);
    }
    put("\n");
    std::fwrite(message.data(), 1, used, stderr);
}

std::string shown(std::string_view input, std::size_t longest) {
    std::string text;
    // The limit counts input bytes before escaping, so 40 control bytes become 160 characters and
    // the dots.
    const bool cut = input.size() > longest;
    if (cut) {
        input = input.substr(0, longest);
    }
    for (const char c : input) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            text += "\\x" + neldec_rendering::hex_byte(byte);
        } else {
            text += c;
        }
    }
    if (cut) {
        text += "...";
    }
    return text;
}

}  // namespace nelfp
