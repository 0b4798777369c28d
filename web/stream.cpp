#include "stream.hpp"

#include <neldec/three_byte_value.hpp>

#include <algorithm>
#include <numeric>
#include <optional>
#include <utility>

#include "dump.hpp"
#include "records/file_signature.hpp"
#include "records/record_line.hpp"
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
// The most bytes one block of a dump may stand for once its '*' lines are
// given out: the page holds them at once.
constexpr std::uint64_t most_dump_block_bytes = std::uint64_t{64} << 20U;

// The bytes of the dump's runs, its repeats given out, or the problem of a
// repeat too long for the page to hold: it stops the reading, where
// holding it would end the page for want of memory.
neldec_records::DumpProblem take_dump_bytes(Stream& s) {
    const std::uint64_t given = std::accumulate(
        s.reader.runs.begin(), s.reader.runs.end(), std::uint64_t{0},
        [](std::uint64_t sum, const neldec_records::DumpRun& run) {
            return sum + (run.times > most_dump_block_bytes ? most_dump_block_bytes + 1 : run.size * run.times);
        });
    if (given > most_dump_block_bytes) {
        return {s.reader.lines, "",
                "its '*' lines stand for more than 64 MiB of bytes at once, more than the page holds: read it "
                "with nelfp decode --hex"};
    }
    const std::size_t from = s.bytes.size();
    for (const neldec_records::DumpRun& run : s.reader.runs) {
        const auto part = std::span(s.reader.bytes).subspan(run.start, run.size);
        for (std::uint64_t i = 0; i < run.times; ++i) {
            s.bytes.insert(s.bytes.end(), part.begin(), part.end());
        }
    }
    take(s, std::span(s.bytes).subspan(from));
    return {};
}

std::string_view form_name(Stream::Form form) {
    return form == Stream::Form::hex ? "hex" : form == Stream::Form::text ? "text" : "binary";
}

// One line of text records, without its LF: a record, or a blank or a
// comment line, or the problem that ends the reading.
neldec_records::DumpProblem take_line(Stream& s, std::string_view line) {
    const std::uint64_t number = ++s.line_number;
    const std::uint64_t offset = s.text_offset;
    s.text_offset += line.size() + 1;
    const std::size_t size = line.size() - (line.ends_with('\r') ? 1 : 0);
    if (size > neldec_records::longest_line) {
        return {number,
                {},
                "line longer than " + std::to_string(neldec_records::longest_line) + " bytes",
                number == 1 && neldec_records::looks_packed(line.substr(0, neldec_records::longest_line + 1))};
    }
    const neldec_records::RecordLine record = neldec_records::read_record_line(line);
    if (record.kind == neldec_records::LineKind::malformed) {
        return {number, std::string(neldec_records::without_comment(line)),
                std::string(neldec_records::not_a_record_text), neldec_records::looks_packed(line)};
    }
    if (record.kind == neldec_records::LineKind::record) {
        s.bytes.insert(s.bytes.end(), {record.encoding.control, record.encoding.high, record.encoding.low});
        s.places.insert(s.places.end(), {static_cast<double>(offset), static_cast<double>(number)});
    }
    return {};
}

// The lines a block completes, the one it leaves open held for the next.
neldec_records::DumpProblem take_lines(Stream& s, std::string_view text) {
    for (;;) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            s.line.append(text);
            if (s.line.size() > neldec_records::longest_line + 1) {  // too long whatever follows
                return take_line(s, s.line);
            }
            return {};
        }
        neldec_records::DumpProblem problem;
        if (s.line.empty()) {
            problem = take_line(s, text.substr(0, end));
        } else {
            s.line.append(text.substr(0, end));
            problem = take_line(s, s.line);
            s.line.clear();
        }
        if (!problem.empty()) {
            return problem;
        }
        text.remove_prefix(end + 1);
    }
}

// The text records not yet decoded, as packed ones of the common layout.
void take_text_records(Stream& s) {
    const std::size_t at = s.values.size();
    const std::size_t n = s.bytes.size() / 3;
    s.values.resize(n);
    s.valid.resize(n);
    static_cast<void>(neldec::decode_records(std::span(s.bytes).subspan(3 * at), neldec::RecordLayout{},
                                             std::span(s.values).subspan(at), std::span(s.valid).subspan(at)));
    s.invalid +=
        static_cast<std::uint64_t>(std::count(s.valid.begin() + static_cast<std::ptrdiff_t>(at), s.valid.end(), 0));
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
    o.text("form", form_name(s.form))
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
    s.places.clear();
}

// Text records or a dump, as the first line that is not blank or a
// comment tells: a block of text that holds no such line tells nothing yet.
Stream::Form told_by_first_line(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            return Stream::Form::told_by_first_line;
        }
        const neldec_records::LineKind kind = neldec_records::read_record_line(text.substr(0, end)).kind;
        if (kind != neldec_records::LineKind::skipped) {
            return kind == neldec_records::LineKind::record ? Stream::Form::text : Stream::Form::hex;
        }
        text.remove_prefix(end + 1);
    }
    return Stream::Form::told_by_first_line;
}

// Text held before its first telling line, at most.
constexpr std::size_t longest_untold = 1U << 20U;

// A part of text records or of a dump read: its problem, or none.
neldec_records::DumpProblem read_part(Stream& s, std::string_view text) {
    if (s.form == Stream::Form::text) {
        neldec_records::DumpProblem problem = take_lines(s, text);
        take_text_records(s);
        return problem;
    }
    neldec_records::DumpProblem problem = neldec_records::read_dump(s.reader, text);
    neldec_records::DumpProblem too_long = take_dump_bytes(s);
    return problem.empty() ? too_long : problem;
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
    } else if (form == "text") {
        s.form = Stream::Form::text;
    } else if (form != "auto" && !form.empty()) {
        problem = "unknown form '" + std::string(form) + "' (binary, hex, text or auto)";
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
    const std::string_view text(static_cast<const char*>(static_cast<const void*>(block.data())), block.size());
    if (s.form == Stream::Form::told_by_first_block) {
        s.form = holds_text(block) ? Stream::Form::told_by_first_line : Stream::Form::binary;
    }
    if (s.form == Stream::Form::told_by_first_line) {
        // The text is held until its first line that is not blank or a
        // comment tells, then read from its start.
        s.held_text.append(text);
        s.form = told_by_first_line(s.held_text);
        if (s.form == Stream::Form::told_by_first_line && s.held_text.size() <= longest_untold) {
            return block_answer(s, {});
        }
        if (s.form == Stream::Form::told_by_first_line) {
            s.form = Stream::Form::hex;  // no record line is this long
        }
        const std::string held = std::move(s.held_text);
        s.held_text.clear();
        return block_answer(s, read_part(s, held));
    }
    if (s.form == Stream::Form::binary) {
        if (s.cursor.position == 0) {
            s.signature = neldec_records::known_file_signature(block);
        }
        take(s, block);
        return block_answer(s, {});
    }
    return block_answer(s, read_part(s, text));
}

std::string finish_stream(Stream& s) {
    clear_block(s);
    const bool was_over = s.over;
    neldec_records::DumpProblem problem;
    if (!s.over && s.form == Stream::Form::told_by_first_line) {
        // A last line without its LF tells as well; text of blank lines and
        // comments alone holds no records either way.
        const Stream::Form told = told_by_first_line(s.held_text + '\n');
        s.form = told == Stream::Form::told_by_first_line ? Stream::Form::text : told;
        const std::string held = std::move(s.held_text);
        s.held_text.clear();
        problem = read_part(s, held);
    }
    if (!was_over && problem.empty() && s.form == Stream::Form::hex) {
        problem = neldec_records::finish_dump(s.reader);
        if (neldec_records::DumpProblem too_long = take_dump_bytes(s); problem.empty()) {
            problem = std::move(too_long);
        }
    } else if (!was_over && problem.empty() && s.form == Stream::Form::text && !s.line.empty()) {
        problem = take_line(s, s.line);  // the last line, without its LF
        s.line.clear();
        --s.text_offset;
        take_text_records(s);
    }
    s.records += s.values.size();
    std::string message;
    if (!problem.empty()) {
        message = dump_message(problem);
    } else if (!was_over && s.form != Stream::Form::text) {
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
    if (!s.signature.empty()) {
        o.text("warning", neldec_records::signature_warning(s.signature));
    }
    o.text("form", form_name(s.form))
        .number("records", s.values.size())
        .number("bytes", s.bytes.size())
        .number("origin", s.reader.origin)
        .number("skip", s.layout.skip)
        .number("stride", s.layout.stride)
        .text("summary",
              dump_summary(s.records, s.invalid, s.form == Stream::Form::text ? s.text_offset : s.cursor.position))
        .close();
    return json;
}

}  // namespace neldec_web
