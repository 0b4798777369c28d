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

}  // namespace

std::string_view known_file_signature(std::span<const std::uint8_t> bytes) noexcept {
    for (const Signature& s : signatures) {
        if (bytes.size() >= s.start.size() &&
            std::equal(s.start.begin(), s.start.end(), bytes.begin(),
                       [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; })) {
            return s.name;
        }
    }
    return {};
}

}  // namespace neldec_records
