#include "record_writer.hpp"

#include <neldec/hex_text.hpp>

#include <charconv>
#include <cstring>

#include "rendering/json.hpp"
#include "rendering/record_csv.hpp"

namespace nelfp {
namespace {

// Room for everything but the file's name: two numbers, the bytes, the
// flags and two texts.
constexpr std::size_t record_room_but_name = 3 * neldec::max_text_length + 128;

char* put(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

char* put_number(char* out, std::uint64_t n) {
    return std::to_chars(out, out + 24, n).ptr;
}

char* put_text(char* out, float value, neldec::TextFormat format) {
    return neldec::to_chars(out, out + neldec::max_text_length, value, format).ptr;
}

}  // namespace

void name_file(RecordOutput& output, std::string_view name) {
    output.file.clear();
    if (output.form == OutputForm::csv) {
        output.file = name;
    } else if (output.form == OutputForm::json) {
        neldec_rendering::append_json_string(output.file, name);
    }
}

std::size_t record_room(const RecordOutput& output) {
    if (output.form == OutputForm::plain) {
        // The longest fixed text is 43 characters.
        return output.format == neldec::TextFormat::fixed ? 64 : neldec::max_text_length + 1;
    }
    // A CSV field may be quoted, its quotes doubled.
    return 2 * output.file.size() + record_room_but_name;
}

void write_structured_record(neldec_output::TextBuffer& text, const RecordOutput& output, std::uint64_t line,
                             std::uint64_t offset, neldec::Encoding e, neldec::DecodeResult result) {
    if (output.form == OutputForm::csv) {
        thread_local std::string row;
        row.clear();
        neldec_rendering::append_csv_record(row, {output.file, line, offset, e, result}, output.format);
        text.append(row);
        return;
    }
    // The file's name first, which may be long; the rest formatted in place.
    text.append("{\"file\":");
    text.append(output.file);
    char* out = text.room(record_room_but_name);
    out = put(out, ",\"line\":");
    out = line != 0 ? put_number(out, line) : put(out, "null");
    out = put(out, ",\"offset\":");
    out = put_number(out, offset);
    out = put(out, R"(,"bytes":")");
    out = neldec::write_hex_bytes(out, e);
    if (result.valid) {
        // The shortest text is the JSON number that reads back as the same float.
        out = put(out, R"(","valid":true,"value":)");
        out = put_text(out, result.value, neldec::TextFormat::shortest);
        out = put(out, R"(,"text":")");
        out = put_text(out, result.value, output.format);
        out = put(out, "\"}\n");
    } else {
        out = put(out, "\",\"valid\":false,\"value\":null,\"text\":null}\n");
    }
    text.wrote(out);
}

}  // namespace nelfp
