#include "output.hpp"

#include <neldec/hex_text.hpp>

#include <array>
#include <cstdio>

#include "progress.hpp"

namespace nelfp {

void write_hex_byte(std::uint8_t byte) {
    std::array<char, 2> digits{};
    neldec::write_hex_byte(digits.data(), byte);
    write_out(std::string_view(digits.data(), digits.size()));
}

void write_encoding(neldec::Encoding e, char separator) {
    std::array<char, 8> text{};
    const char* const end = neldec::write_hex_bytes(text.data(), e, separator);
    write_out(std::string_view(text.data(), static_cast<std::size_t>(end - text.data())));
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
    std::fwrite(message.data(), 1, message.size(), stderr);
}

std::string shown(std::string_view input, std::size_t longest) {
    std::string text;
    const bool cut = input.size() > longest;
    if (cut) {
        input = input.substr(0, longest);
    }
    for (const char c : input) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            std::array<char, 4> escape{'\\', 'x'};
            neldec::write_hex_byte(escape.data() + 2, byte);
            text.append(escape.data(), escape.size());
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
