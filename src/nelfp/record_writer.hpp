#pragma once

// Writing decoded records: a text a line, CSV rows or JSON lines.
#include <neldec/number_text.hpp>
#include <neldec/three_byte_value.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace nelfp {

enum class OutputForm { plain, csv, json };

struct RecordOutput {
    OutputForm form = OutputForm::plain;
    neldec::TextFormat format = neldec::TextFormat::fixed;
    std::string file;  // the file's name; for JSON a JSON string
};

// Sets the name of the file whose records follow.
void name_file(RecordOutput& output, std::string_view name);

// One record. `line` is 0 for input that has no lines.
void write_record(const RecordOutput& output, std::uint64_t line, std::uint64_t offset, neldec::Encoding e,
                  neldec::DecodeResult result);

}  // namespace nelfp
