#pragma once

// The files whose first bytes say what they are, for a warning where they
// are read as packed records: nelfp decode --binary, the page's chosen
// file. Any bytes may be records, so it is a warning, never a refusal.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace neldec_records {

// What the signature at the start of `bytes` marks, as a message names it
// ("a PNG image"), or empty: PNG, JPEG, GIF, ZIP, gzip, PDF and ELF.
[[nodiscard]] std::string_view known_file_signature(std::span<const std::uint8_t> bytes) noexcept;

// The warning for bytes of that kind read as records: "it starts as a PNG
// image does; read as records all the same".
[[nodiscard]] std::string signature_warning(std::string_view kind);

}  // namespace neldec_records
