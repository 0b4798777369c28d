/*
 * Each function appends one finished record with its newline to the caller's string, so rows can
 * be built up in a single buffer. The CSV and JSON forms of a row carry the same answer, but CSV
 * marks a missing value with an empty column and JSON with null. The small helpers in the unnamed
 * namespace hold that difference for line numbers, bytes and floats. CSV rows keep their column
 * count by hand-placed commas, which have to agree with the header constants.
 */
#include "command_rows.hpp"

#include <neldec/number_text.hpp>

#include "hex.hpp"
#include "json.hpp"
#include "record_csv.hpp"

namespace neldec_rendering {
namespace {

void append_line(std::string& out, std::uint64_t line) {
    if (line != 0) {
        out += std::to_string(line);
    }
}

// The comma separator makes one call fill three columns: "7D,00,2D" lands under control, high and
// low.
void append_bytes_csv(std::string& out, neldec::Encoding e) {
    out += hex_text(e, ",");
}

void append_shortest(std::string& out, float value) {
    out += neldec::shortest_text(value).view();
}

void append_json_line(std::string& out, std::uint64_t line) {
    if (line != 0) {
        out += std::to_string(line);
    } else {
        out += "null";
    }
}

void append_json_hex(std::string& out, neldec::Encoding e) {
    out += '"';
    out += hex_text(e, "");
    out += '"';
}

}  // namespace

void append_encode_csv(std::string& out, const EncodeRow& row) {
    const bool ok = row.status == neldec::EncodeStatus::ok;
    append_line(out, row.line);
    out += ',';
    append_csv_field(out, row.number);
    out += ',';
    out += neldec::name_of(row.status);
    out += ',';
    if (ok) {
        append_bytes_csv(out, row.encoding);
        out += ',';
        append_shortest(out, row.value);
    } else {
        // Three commas leave four columns empty (control, high, low, value), the same three the
        // other branch writes: two inside the bytes and one before the value.
        out += ",,,";
    }
    // Both texts are appended whatever the status, so a failed row has empty columns here only if
    // the caller left the views empty.
    if (row.verbose) {
        out += ',';
        out += row.exact;
        out += ',';
        out += row.difference;
    }
    out += '\n';
}

void append_encode_json(std::string& out, const EncodeRow& row) {
    const bool ok = row.status == neldec::EncodeStatus::ok;
    JsonObject o(out);
    append_json_line(o.key("line"), row.line);
    append_json_string(o.key("number"), row.number);
    append_json_string(o.key("status"), neldec::name_of(row.status));
    if (ok) {
        append_json_hex(o.key("bytes"), row.encoding);
        append_json_number(o.key("value"), row.value);
    } else {
        // key() returns the output string after writing the name and colon, so the null lands as
        // that member's value.
        o.key("bytes") += "null";
        o.key("value") += "null";
    }
    if (row.verbose) {
        if (ok) {
            append_json_string(o.key("exact"), row.exact);
            append_json_string(o.key("difference"), row.difference);
        } else {
            o.key("exact") += "null";
            o.key("difference") += "null";
        }
    }
    o.close();
    out += '\n';
}

void append_check_csv(std::string& out, const CheckRow& row) {
    append_csv_field(out, row.file);
    out += ',';
    append_line(out, row.line);
    out += ',';
    append_csv_field(out, row.number);
    out += ',';
    append_bytes_csv(out, row.bytes);
    out += ',';
    if (row.decoded.valid) {
        append_shortest(out, row.decoded.value);
    }
    out += ',';
    if (row.expected) {
        append_shortest(out, row.expected->value);
        out += ',';
        // No separator here: the canonical bytes share one column, unlike the given bytes above.
        out += hex_text(row.expected->encoding, "");
    } else {
        // This comma divides the empty expected and encoding columns; the one after the branch
        // ends encoding in both cases.
        out += ',';
    }
    out += ',';
    // Written without CSV quoting, so a result must stay a plain word with no comma, quote or
    // newline.
    out += row.result;
    out += '\n';
}

void append_check_json(std::string& out, const CheckRow& row) {
    JsonObject o(out);
    append_json_string(o.key("file"), row.file);
    append_json_line(o.key("line"), row.line);
    append_json_string(o.key("number"), row.number);
    append_json_hex(o.key("bytes"), row.bytes);
    o.key("valid") += row.decoded.valid ? "true" : "false";
    if (row.decoded.valid) {
        append_json_number(o.key("value"), row.decoded.value);
    } else {
        o.key("value") += "null";
    }
    if (row.expected) {
        append_json_number(o.key("expected"), row.expected->value);
        append_json_hex(o.key("encoding"), row.expected->encoding);
    } else {
        o.key("expected") += "null";
        o.key("encoding") += "null";
    }
    append_json_string(o.key("result"), row.result);
    o.close();
    out += '\n';
}

}  // namespace neldec_rendering
