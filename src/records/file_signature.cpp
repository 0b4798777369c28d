/*
 * Matches the start of a byte span against a fixed table of signatures and words a warning from
 * the name found; neither step stops the reading.
 */
#include "file_signature.hpp"

#include <algorithm>
#include <array>

namespace neldec_records {
namespace {

struct Signature {
    std::string_view start;
    std::string_view name;
};

using namespace std::string_view_literals;

// No entry is the start of another, so their order does not change the result. ELF's literal is
// split because E is a hex digit and would join the \x7f escape.
constexpr std::array signatures = {
    Signature{"\x89PNG\r\n\x1a\n"sv, "a PNG image"},
    Signature{"\xff\xd8\xff"sv, "a JPEG image"},
    Signature{"GIF87a"sv, "a GIF image"},
    Signature{"GIF89a"sv, "a GIF image"},
    Signature{"PK\x03\x04"sv, "a ZIP archive"},
    Signature{"PK\x05\x06"sv, "a ZIP archive"},
    Signature{"\x1f\x8b\x08"sv, "gzip-compressed data"},
    Signature{"%PDF-"sv, "a PDF document"},
    Signature{"\x7f"
              "ELF"sv,
              "an ELF file"},
};

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view start) noexcept {
    // The size test comes first, so std::equal never reads past a short span. Where char is
    // signed, \x89 is -119 and would not equal the byte 137 without the cast.
    return bytes.size() >= start.size() &&
           std::equal(start.begin(), start.end(), bytes.begin(),
                      [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

}  // namespace

std::string_view known_file_signature(std::span<const std::uint8_t> bytes) noexcept {
    const Signature* const end = signatures.data() + signatures.size();
    const Signature* const found =
        std::find_if(signatures.data(), end, [&](const Signature& s) { return starts_with(bytes, s.start); });
    return found == end ? std::string_view{} : found->name;
}

std::string signature_warning(std::string_view kind) {
    return "it starts as " + std::string(kind) + " does; read as records all the same";
}

}  // namespace neldec_records
