#pragma once

// Writing decoded records, into a block's output: a text a line, CSV rows
// or JSON lines.
#include <neldec/number_text.hpp>
#include <neldec/three_byte_value.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "output/text_buffer.hpp"
#include "rendering/packed_records.hpp"

namespace nelfp {

enum class OutputForm { plain, csv, json };

struct RecordOutput {
    OutputForm form = OutputForm::plain;
    neldec::TextFormat format = neldec::TextFormat::fixed;
    std::string file;  // the file's name: for CSV its field, for JSON a JSON string
};

// The most bytes one record may write.
[[nodiscard]] std::size_t record_room(const RecordOutput& output);

// Sets the name of the file whose records follow.
void name_file(RecordOutput& output, std::string_view name);

// A CSV row or a JSON line.
void write_structured_record(neldec_output::TextBuffer& text, const RecordOutput& output, std::uint64_t line,
                             std::uint64_t offset, neldec::Encoding e, neldec::DecodeResult result);

// The CSV rows or JSON lines of a run of packed records.
void write_packed_records(neldec_output::TextBuffer& text, const RecordOutput& output,
                          const neldec_rendering::PackedRecords& run);

// One record. `line` is 0 for input that has no lines. The plain text is
// written in place, as fast as the library writes it: a dump has millions.
inline void write_record(neldec_output::TextBuffer& out, const RecordOutput& output, std::uint64_t line,
                         std::uint64_t offset, neldec::Encoding e, neldec::DecodeResult result) {
    if (output.form != OutputForm::plain) {
        write_structured_record(out, output, line, offset, e, result);
        return;
    }
    char* at = out.room(neldec::max_text_length + 1);
    if (result.valid) {
        at = neldec::to_chars(at, at + neldec::max_text_length, result.value, output.format).ptr;
    } else {
        constexpr std::string_view invalid = "invalid";
        at = std::copy(invalid.begin(), invalid.end(), at);
    }
    *at++ = '\n';
    out.wrote(at);
}

}  // namespace nelfp
