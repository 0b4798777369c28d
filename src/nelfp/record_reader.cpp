/*
 * Cuts a line at its first '#', trims it and sorts what remains into skipped, malformed or a
 * record.
 */
#include "record_reader.hpp"

#include <neldec/hex_text.hpp>

namespace nelfp {

std::string_view without_comment(std::string_view line) noexcept {
    return trimmed(line.substr(0, line.find('#')));
}

RecordLine read_any_record_line(std::string_view line) noexcept {
    line = without_comment(line);
    // Tested before decoding, so blank and comment-only lines are not malformed.
    if (line.empty()) {
        return {LineKind::skipped, {}};
    }
    const auto encoding = neldec::read_encoding(line);
    if (!encoding) {
        return {LineKind::malformed, {}};
    }
    return {LineKind::record, *encoding};
}

}  // namespace nelfp
