/*
 * Gives the forms their shared steps for taking a line apart: splitting words, turning digits into
 * bytes, checking the character column and wording a refusal. A form collects a line's bytes
 * first, then passes them with the rest of the line to the column check, which returns the form's
 * own result or a bad one. Words and tokens are views, so the line's text must outlive them.
 */
#include "lines.hpp"

namespace neldec_records::dump {
namespace {

// The character a dump's character column shows for a byte.
char shown_as(std::uint8_t byte) noexcept {
    // 0x2D shows as '-', while 0x00, 0x7F and 0xFF show as dots, just as a real 0x2E does.
    return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
}

}  // namespace

DumpProblem problem(std::uint64_t line, std::string_view token, std::string what) {
    return {line, std::string(token.substr(0, token_quoted)), std::move(what), false};
}

Parsed bad(std::string_view token, std::string what) {
    return {Parsed::Shape::bad, {}, token, std::move(what)};
}

bool characters_match(std::string_view characters, const std::vector<std::uint8_t>& bytes) noexcept {
    if (characters.size() != bytes.size()) {
        return false;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (characters[i] != shown_as(bytes[i])) {
            return false;
        }
    }
    return true;
}

Parsed characters_differ(std::string_view characters) {
    return bad(characters, "the character column does not match the bytes before it");
}

Parsed character_column(std::string_view rest, const std::vector<std::uint8_t>& bytes, Parsed line) {
    const std::size_t n = bytes.size();
    // The length is tested first, since rest.size() - n would wrap on a shorter rest. Three bytes
    // need at least five characters, as in "  }.-".
    if (rest.size() < n + 2 || rest.substr(0, rest.size() - n).find_first_not_of(' ') != std::string_view::npos) {
        return bad(rest,
                   "the character column does not hold one character for each of the " + std::to_string(n) + " bytes");
    }
    // Counted from the end, so a column that itself starts with blanks (bytes 0x20) keeps them.
    const std::string_view characters = rest.substr(rest.size() - n);
    if (!characters_match(characters, bytes)) {
        return characters_differ(characters);
    }
    return line;
}

// Adds to what `bytes` holds. The digits must be hex already, and an odd last one is left out.
void append_pairs(std::string_view digits, std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(hex_digit(digits[i]) << 4 | hex_digit(digits[i + 1])));
    }
}

std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(" \t", at)) != std::string_view::npos) {
        // The last word may have no blank after it: npos is then cut to the text's size.
        const std::size_t end = std::min(text.find_first_of(" \t", at), text.size());
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

bool all_words(const std::vector<std::string_view>& words, std::size_t from, bool (*test)(char) noexcept,
               std::size_t width) {
    return std::all_of(words.begin() + static_cast<std::ptrdiff_t>(from), words.end(),
                       [&](std::string_view w) { return (width == 0 || w.size() == width) && all_of(w, test); });
}

}  // namespace neldec_records::dump
