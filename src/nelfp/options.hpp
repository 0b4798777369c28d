#pragma once

// Option arguments shared by the commands, read by the record policy's
// names; each reports its own usage error.
#include <neldec/number_text.hpp>
#include <neldec/three_byte_encoding.hpp>
#include <neldec/three_byte_value.hpp>

#include <cstdint>
#include <string_view>

#include "records/hex_dump.hpp"
#include "records/record_policy.hpp"

namespace nelfp {

[[nodiscard]] bool parse_text_format(std::string_view command, std::string_view text, neldec::TextFormat& format);
[[nodiscard]] bool parse_byte_order(std::string_view command, std::string_view text, neldec::ByteOrder& order);
// toward-zero, and the library's toward_zero.
[[nodiscard]] bool parse_rounding(std::string_view command, std::string_view text, neldec::Rounding& rounding);
[[nodiscard]] bool parse_invalid_records(std::string_view command, std::string_view text,
                                         neldec_records::InvalidRecords& mode);
[[nodiscard]] bool parse_offset_radix(std::string_view command, std::string_view text,
                                      neldec_records::OffsetRadix& radix);
// A decimal count of at least `least`.
[[nodiscard]] bool parse_number(std::string_view command, std::string_view option, std::string_view text,
                                std::uint64_t least, std::uint64_t& number);

}  // namespace nelfp
