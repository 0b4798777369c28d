/*
 * Formats decoded records as CSV rows or JSON lines straight into a block's text buffer. Each
 * writer asks for the worst-case room, lets the rendering library write there, and hands back the
 * end it reached. That room counts the file's name, so name_file() has to run before the file's
 * records are written.
 */
#include "record_writer.hpp"

#include <cstddef>
#include <string_view>

#include "rendering/json.hpp"
#include "rendering/record_csv.hpp"
#include "rendering/record_json.hpp"

namespace nelfp {

// The name is made ready once a file, not once a record; for plain output it stays empty.
void name_file(RecordOutput& output, std::string_view name) {
    output.file.clear();
    if (output.form == OutputForm::csv) {
        output.file = neldec_rendering::csv_file_field(name);
    } else if (output.form == OutputForm::json) {
        output.file = neldec_rendering::json_string(name);
    }
}

std::size_t record_room(const RecordOutput& output) {
    switch (output.form) {
    case OutputForm::plain:
        // The longest fixed text is 43 characters.
        return output.format == neldec::TextFormat::fixed ? 64 : neldec::max_text_length + 1;
    case OutputForm::csv:
        return neldec_rendering::csv_record_room(output.file);
    case OutputForm::json:
        break;
    }
    // The name is already a JSON string here, so its size counts quotes and escapes too.
    return output.file.size() + neldec_rendering::json_record_room;
}

// Any form but CSV comes out as JSON: write_record() keeps plain output away from here.
void write_structured_record(neldec_output::TextBuffer& text, const RecordOutput& output, std::uint64_t line,
                             std::uint64_t offset, neldec::Encoding e, neldec::DecodeResult result) {
    // Written in place, in room that always holds the row.
    const std::size_t room = record_room(output);
    char* const at = text.room(room);
    if (output.form == OutputForm::csv) {
        text.wrote(
            neldec_rendering::write_csv_record(at, at + room, {output.file, line, offset, e, result}, output.format)
                .ptr);
    } else {
        text.wrote(
            neldec_rendering::write_json_record(at, at + room, {output.file, line, offset, e, result}, output.format)
                .ptr);
    }
}

void write_packed_records(neldec_output::TextBuffer& text, const RecordOutput& output,
                          const neldec_rendering::PackedRecords& run) {
    // Room for the whole run at once: 100 results ask for 100 times record_room(), so the buffer
    // cannot move midway.
    const std::size_t room = record_room(output) * run.results.size();
    char* const at = text.room(room);
    text.wrote(output.form == OutputForm::csv
                   ? neldec_rendering::write_csv_records(at, at + room, output.file, run, output.format).ptr
                   : neldec_rendering::write_json_records(at, at + room, output.file, run, output.format).ptr);
}

}  // namespace nelfp
