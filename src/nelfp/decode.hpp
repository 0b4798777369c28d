#pragma once

// nelfp decode's reading of its inputs, apart from its command line: text
// records, packed records or a hex dump, through the shared readers and
// record policy, cut into blocks on the reading thread, and each block's
// records decoded and written on the pipeline's threads.
#include <cstdint>
#include <string>
#include <vector>

#include "input.hpp"
#include "pipeline.hpp"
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

// What the blocks of a run meet, beside met_trouble.
enum : unsigned {
    met_invalid = 1U << 0U,
};

// An input's name as the output and the messages give it.
struct NamedInput {
    RecordOutput output;  // the settings' output, the name in it
    std::string shown;    // as shown() writes it
};

// What stays the same for the whole run, which every thread reads.
struct DecodeRun {
    DecodeSettings settings;
    std::vector<NamedInput> files;
};

// Decodes and writes the records of one block, on any thread.
void decode_block(const DecodeRun& run, const Block& block, BlockResult& out);

// Reads input number `file` into blocks for `pipeline`; trouble in it is
// reported and ends it, as the record policy says.
void decode_input(const DecodeRun& run, Pipeline& pipeline, const InputFile& input, std::size_t file);

}  // namespace nelfp
