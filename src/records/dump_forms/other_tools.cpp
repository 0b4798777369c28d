// The forms of xxd, od and hexdump that are not read, named so that the
// message says which option writes what is read: C source (xxd -i), and
// od's and hexdump's fields other than -tx1's, by what they hold.
#include "forms.hpp"

namespace neldec_records::dump {
namespace {

bool is_number_character(char c) noexcept {
    return is_decimal(c) || c == '-' || c == '+' || c == '.' || c == 'e';
}

std::string name_fields(const std::vector<std::string_view>& words, std::size_t from, bool spaced_wide) {
    const std::size_t width = words[from].size();
    const bool same_width = all_words(words, from, is_lower_hex, width);
    if (same_width && width == 4) {
        return "od -x (or -tx2) and hexdump without -C write 2-byte words in the machine's byte order: "
               "use od -tx1 or hexdump -C";
    }
    if (same_width && (width == 8 || width == 16)) {
        return "od -tx" + std::to_string(width / 2) + " writes " + std::to_string(width / 2) +
               "-byte words in the machine's byte order: use od -tx1";
    }
    if (all_words(words, from, is_octal, 3)) {
        return "od -b (or -to1) and hexdump -b write octal bytes: use od -tx1 or hexdump -C";
    }
    if (all_words(words, from, is_octal, 6) || all_words(words, from, is_octal, 11)) {
        return "od -o (or -to2, -to4) writes octal words: use od -tx1";
    }
    if (spaced_wide && all_words(words, from, is_number_character)) {
        return "od -tu, -td, -tf and -d, and hexdump -d, write numbers, not hex bytes: use od -tx1 or hexdump -C";
    }
    if (spaced_wide && same_width && width == 2) {
        return "od widens its fields beyond -tx1's for more than one -t: use od -tx1 alone";
    }
    if (std::any_of(words.begin() + static_cast<std::ptrdiff_t>(from), words.end(),
                    [](std::string_view w) { return w.size() == 1 && !is_hex(w[0]); })) {
        return "od -c and hexdump -c write characters, not hex bytes: use od -tx1 or hexdump -C";
    }
    return {};
}

// What a line that no form here reads is, named, or empty.
std::string other_form(std::string_view text) {
    const std::string_view t = trimmed(text);
    if (t.starts_with("unsigned char") || t.starts_with("char ") || t.ends_with("= {")) {
        return "C source, as xxd -i writes it: use xxd -p";
    }
    const std::vector<std::string_view> words = words_of(t);
    const bool indented = is_blank(text[0]);
    // Fields set apart by more than one blank, as od right-aligns numbers.
    const bool wide = t.find("  ") != std::string_view::npos;
    if (indented) {
        // od -An with a type other than x1.
        return name_fields(words, 0, wide);
    }
    if (words.size() >= 2 && words[0].size() >= 6 && all_of(words[0], is_lower_hex)) {
        // An offset, then fields other than -tx1's; a list of words as
        // wide as the first is a list of bytes, but for od -o's.
        if (words[1].size() != words[0].size() || all_words(words, 1, is_octal, 6)) {
            return name_fields(words, 1, wide);
        }
    }
    return {};
}

Bid other_tools_bid(std::string_view line, std::vector<std::uint8_t>& /*bytes*/) {
    std::string named = other_form(line);
    return named.empty() ? Bid{} : refuses(trimmed(line), std::move(named));
}

}  // namespace

const FormUnit other_tools_unit = {"another tool's form", DumpForm::unknown, other_tools_bid, nullptr};

}  // namespace neldec_records::dump
