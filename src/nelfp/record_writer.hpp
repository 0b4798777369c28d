#pragma once

// Writing decoded records: a text a line, CSV rows or JSON lines.
#include <neldec/number_text.hpp>
#include <neldec/three_byte_value.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "output/checked_output.hpp"

namespace nelfp {

enum class OutputForm { plain, csv, json };

struct RecordOutput {
    OutputForm form = OutputForm::plain;
    neldec::TextFormat format = neldec::TextFormat::fixed;
    std::string file;  // the file's name; for JSON a JSON string
};

// Sets the name of the file whose records follow.
void name_file(RecordOutput& output, std::string_view name);

// A CSV row or a JSON line.
void write_structured_record(const RecordOutput& output, std::uint64_t line, std::uint64_t offset, neldec::Encoding e,
                             neldec::DecodeResult result);

// One record. `line` is 0 for input that has no lines. The plain text is
// written in place, as fast as the library writes it: a dump has millions.
inline void write_record(const RecordOutput& output, std::uint64_t line, std::uint64_t offset, neldec::Encoding e,
                         neldec::DecodeResult result) {
    if (output.form != OutputForm::plain) {
        write_structured_record(output, line, offset, e, result);
        return;
    }
    char* out = neldec_output::output_space(neldec::max_text_length + 1);
    if (result.valid) {
        out = neldec::to_chars(out, out + neldec::max_text_length, result.value, output.format).ptr;
    } else {
        constexpr std::string_view invalid = "invalid";
        out = std::copy(invalid.begin(), invalid.end(), out);
    }
    *out++ = '\n';
    neldec_output::output_written(out);
}

}  // namespace nelfp
