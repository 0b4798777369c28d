#include "record_json.hpp"

#include <neldec/hex_text.hpp>

#include <algorithm>
#include <system_error>
#include <version>

namespace neldec_rendering {
namespace {

char* put(char* out, std::string_view text) noexcept {
    return std::copy(text.begin(), text.end(), out);
}

}  // namespace

// The members' names go as the literal text they are, with nothing to
// escape; the file's name was escaped once for all its records.
std::to_chars_result write_json_record(char* first, char* last, const JsonRecord& record,
                                       neldec::TextFormat format) noexcept {
    using namespace std::string_view_literals;
    if (static_cast<std::size_t>(last - first) < record.quoted_file.size() + json_record_room) {
        return {last, std::errc::value_too_large};
    }
    char* out = put(first, R"({"file":)"sv);
    out = put(out, record.quoted_file);
    out = put(out, R"(,"line":)"sv);
    out = record.line != 0 ? std::to_chars(out, last, record.line).ptr : put(out, "null"sv);
    out = put(out, R"(,"offset":)"sv);
    out = std::to_chars(out, last, record.offset).ptr;
    out = put(out, R"(,"bytes":")"sv);
    out = neldec::write_hex_bytes(out, last, record.encoding).ptr;
    if (!record.result.valid) {
        return {put(out, R"(","valid":false,"value":null,"text":null})"
                         "\n"sv),
                std::errc{}};
    }
    // A decoded value is finite, and its shortest text is the JSON number
    // that reads back as the same float.
    out = put(out, R"(","valid":true,"value":)"sv);
#if defined(__cpp_lib_to_chars)
    out = std::to_chars(out, last, record.result.value).ptr;
#else
    out = neldec::to_chars(out, last, record.result.value, neldec::TextFormat::shortest).ptr;
#endif
    // The texts are digits, a sign, a point and an exponent: nothing to escape.
    out = put(out, R"(,"text":")"sv);
    out = neldec::to_chars(out, last, record.result.value, format).ptr;
    return {put(out, "\"}\n"sv), std::errc{}};
}

}  // namespace neldec_rendering
