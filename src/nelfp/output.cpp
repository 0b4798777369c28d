/*
 * Writes results and messages for the commands: encodings go into a text buffer, complaints
 * straight to standard error, and finish_output settles the exit status.
 */
#include "output.hpp"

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

void complain(std::initializer_list<std::string_view> parts) {
    clear_progress_line();
    std::string message = "nelfp: ";
    for (const std::string_view part : parts) {
        message += part;
    }
    message += '\n';
    // One write for the whole message keeps its parts together when another thread writes to
    // standard error.
    std::fwrite(message.data(), 1, message.size(), stderr);
}

std::string shown(std::string_view input, std::size_t longest) {
    std::string text;
    const bool cut = input.size() > longest;
    // The cut counts input bytes before escaping, so 50 control bytes come out as 40 escapes of
    // four characters plus "...", 163 in all.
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
