#include "stream.hpp"

#include <neldec/three_byte_value.hpp>

#include <algorithm>
#include <optional>

#include "dump.hpp"
#include "rendering/json.hpp"

namespace neldec_web {
namespace {

using neldec_rendering::JsonObject;

// Decodes the records the cursor takes from `bytes` into the stream's
// values, after those of the same block already there.
void take(Stream& s, std::span<const std::uint8_t> bytes) {
    const neldec_records::RecordRuns taken = neldec_records::take_records(s.cursor, bytes);
    for (std::size_t r = 0; r < taken.size; ++r) {
        const neldec_records::RecordRun& run = taken.runs[r];
        const std::size_t at = s.values.size();
        const auto n = static_cast<std::size_t>(run.records);
        s.values.resize(at + n);
        s.valid.resize(at + n);
        static_cast<void>(neldec::decode_records(run.bytes, neldec_records::run_layout(run, s.layout),
                                                 std::span(s.values).subspan(at), std::span(s.valid).subspan(at)));
        s.invalid +=
            static_cast<std::uint64_t>(std::count(s.valid.begin() + static_cast<std::ptrdiff_t>(at), s.valid.end(), 0));
    }
}

// The bytes the reader's last call gave, its repeats written out, for the
// page to keep, and their records decoded.
void take_dump_bytes(Stream& s) {
    for (const neldec_records::DumpRun& run : s.reader.runs) {
        const auto part = std::span(s.reader.bytes).subspan(run.start, run.size);
        for (std::uint64_t i = 0; i < run.times; ++i) {
            s.bytes.insert(s.bytes.end(), part.begin(), part.end());
        }
    }
    take(s, s.bytes);
}

std::string block_answer(Stream& s, const neldec_records::DumpProblem& problem) {
    s.records += s.values.size();
    std::string json;
    JsonObject o(json);
    o.boolean("ok", problem.empty());
    if (!problem.empty()) {
        s.over = true;
        o.text("message", dump_message(problem));
    }
    o.text("form", s.form == Stream::Form::hex ? "hex" : "binary")
        .number("records", s.values.size())
        .number("bytes", s.bytes.size())
        .number("origin", s.reader.origin)
        .close();
    return json;
}

void clear_block(Stream& s) {
    s.values.clear();
    s.valid.clear();
    s.bytes.clear();
}

}  // namespace

std::string start_stream(Stream& s, std::string_view form, std::string_view radix, std::string_view order, double skip,
                         double stride) {
    s = {};
    std::string problem;
    if (form == "binary") {
        s.form = Stream::Form::binary;
    } else if (form == "hex") {
        s.form = Stream::Form::hex;
    } else if (form != "auto" && !form.empty()) {
        problem = "unknown form '" + std::string(form) + "' (binary, hex or auto)";
    }
    if (problem.empty() && !radix.empty() && !neldec_records::offset_radix_named(radix, s.radix)) {
        problem = "unknown radix '" + std::string(radix) + "' (" + std::string(neldec_records::offset_radix_list) + ")";
    }
    if (problem.empty()) {
        problem = read_layout(order, skip, stride, s.layout);
    }
    s.over = !problem.empty();
    // The rows show offsets: a dump's first one must be known.
    s.reader = neldec_records::start_dump({s.radix, true});
    s.cursor = neldec_records::start_records(s.layout);
    std::string json;
    JsonObject o(json);
    o.boolean("ok", problem.empty());
    if (!problem.empty()) {
        o.text("message", problem);
    }
    o.close();
    return json;
}

std::string feed_stream(Stream& s, std::span<const std::uint8_t> block) {
    clear_block(s);
    if (s.over || block.empty()) {
        return block_answer(s, {});
    }
    if (s.form == Stream::Form::told_by_first_block) {
        s.form = holds_text(block) ? Stream::Form::hex : Stream::Form::binary;
    }
    if (s.form == Stream::Form::binary) {
        take(s, block);
        return block_answer(s, {});
    }
    const neldec_records::DumpProblem problem = neldec_records::read_dump(
        s.reader, {static_cast<const char*>(static_cast<const void*>(block.data())), block.size()});
    take_dump_bytes(s);
    return block_answer(s, problem);
}

std::string finish_stream(Stream& s) {
    clear_block(s);
    const bool was_over = s.over;
    neldec_records::DumpProblem problem;
    if (!s.over && s.form == Stream::Form::hex) {
        problem = neldec_records::finish_dump(s.reader);
        take_dump_bytes(s);
    }
    s.records += s.values.size();
    std::string message;
    if (!problem.empty()) {
        message = dump_message(problem);
    } else if (!was_over) {
        const neldec_records::EndProblem end = neldec_records::finish_records(s.cursor);
        if (end.kind != neldec_records::EndProblem::Kind::none) {
            const bool hex = s.form == Stream::Form::hex;
            message = neldec_records::describe(
                end, s.layout, !hex || s.reader.origin_known ? std::optional(s.reader.origin) : std::nullopt);
        }
    }
    s.over = true;
    std::string json;
    JsonObject o(json);
    o.boolean("ok", message.empty() && !was_over);
    if (!message.empty()) {
        o.text("message", message);
    }
    o.text("form", s.form == Stream::Form::hex ? "hex" : "binary")
        .number("records", s.values.size())
        .number("bytes", s.bytes.size())
        .number("origin", s.reader.origin)
        .number("skip", s.layout.skip)
        .number("stride", s.layout.stride)
        .text("summary", dump_summary(s.records, s.invalid, s.cursor.position))
        .close();
    return json;
}

}  // namespace neldec_web
