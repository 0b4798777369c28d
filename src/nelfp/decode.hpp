#pragma once

// nelfp decode's reading of one input, apart from its command line: text
// records, packed records or a hex dump, through the shared readers and
// record policy, each record written as it is decoded.
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "record_writer.hpp"
#include "records/hex_dump.hpp"
#include "records/record_policy.hpp"

namespace nelfp {

enum class Input { text, binary, hex };

struct DecodeSettings {
    Input input = Input::text;
    neldec_records::Layout layout;
    neldec_records::InvalidRecords invalid = neldec_records::InvalidRecords::fail;
    neldec_records::OffsetRadix radix = neldec_records::OffsetRadix::unstated;
    RecordOutput output;
};

// What a run has met so far.
struct Tally {
    bool invalid = false;
    bool trouble = false;
};

// Decodes the records of one input, named `name` in messages. Returns false
// when malformed input stops the run.
[[nodiscard]] bool decode_input(const DecodeSettings& settings, std::FILE* file, std::string_view name, Tally& tally);

}  // namespace nelfp
