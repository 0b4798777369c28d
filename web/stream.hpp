#pragma once

// A file read in blocks as they come, for the page's worker: packed records
// or a hex dump, through the readers and the record policy nelfp decode
// uses, each block's records decoded by the library's block decoder. What
// a block gives (its records' values, and a dump's bytes) is the caller's
// to keep until the next block; nothing else grows with the file.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/hex_dump.hpp"
#include "records/record_policy.hpp"

namespace neldec_web {

struct Stream {
    enum class Form : std::uint8_t { told_by_first_block, binary, hex };
    Form form = Form::told_by_first_block;
    neldec_records::Layout layout;
    neldec_records::OffsetRadix radix = neldec_records::OffsetRadix::unstated;
    neldec_records::DumpReader reader;
    neldec_records::RecordCursor cursor;
    std::vector<std::uint8_t> room;   // the next block, copied in by the caller
    std::vector<std::uint8_t> bytes;  // the bytes of a dump the last block gave
    // The last block's records, values and valid flags.
    std::vector<float> values;
    std::vector<std::uint8_t> valid;
    std::uint64_t records = 0;
    std::uint64_t invalid = 0;
    bool over = false;  // a problem ended the reading
};

// Starts a reading as "binary", "hex" or "auto" (the first block tells: a
// block of text is a dump), the offsets' radix stated or not, in that
// layout. {"ok":true} or {"ok":false,"message":...}.
[[nodiscard]] std::string start_stream(Stream& stream, std::string_view form, std::string_view radix,
                                       std::string_view order, double skip, double stride);

// Reads the next block: {"ok":true,"form":"hex","records":N,"bytes":M,
// "origin":O}, N the records it completed (in stream.values and
// stream.valid), M the dump's bytes it gave (in stream.bytes), O the
// offset of the dump's first byte. A dump's problem ends the reading after
// the records before it: "ok" is false and "message" says where and why.
[[nodiscard]] std::string feed_stream(Stream& stream, std::span<const std::uint8_t> block);

// After the last block: the records the end gives, as feed_stream, then
// how the input ended, as decode_dump says it, with the summary.
[[nodiscard]] std::string finish_stream(Stream& stream);

}  // namespace neldec_web
