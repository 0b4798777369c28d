#pragma once

// Lines of text as the programs and the page read them.
#include <string_view>

namespace neldec_records {

// Without the blanks and tabs around it, and without a CR at its end (a
// line that came with CR LF).
[[nodiscard]] constexpr std::string_view trimmed(std::string_view line) noexcept {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

}  // namespace neldec_records
