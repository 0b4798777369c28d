// nelfp decode's readers: each input read in blocks, its records found by
// the record policy on the reading thread, and decoded a block at a time
// on the pipeline's threads.
#include <neldec/number_text.hpp>
#include <neldec/three_byte_value.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "blocks.hpp"
#include "decode.hpp"
#include "output.hpp"
#include "progress.hpp"
#include "record_reader.hpp"
#include "records/file_signature.hpp"

namespace nelfp {
namespace {

using neldec_records::InvalidRecords;
using neldec_records::Trouble;

constexpr std::string_view try_binary = "try --binary";

constexpr std::size_t records_at_once = 1 << 12;
constexpr std::size_t chunk_size = 1 << 16;

// "NAME:LINE", the name as shown().
std::string place(std::string_view name, std::uint64_t line) {
    return std::string(name) + ":" + std::to_string(line);
}

// Writes one record, or leaves it out.
void take_record(const DecodeRun& run, const RecordOutput& output, std::uint64_t line_number, std::uint64_t offset,
                 neldec::Encoding e, neldec::DecodeResult result, BlockResult& out) {
    if (!result.valid) {
        out.flags |= met_invalid;
        if (run.settings.invalid == InvalidRecords::skip) {
            return;
        }
    }
    write_record(out.out, output, line_number, offset, e, result);
}

// Whether records are written as their text alone, each one: the lines of
// a dump of millions, written by write_fixed_lines.
bool plain_lines(const DecodeSettings& settings) {
    return settings.output.form == OutputForm::plain && settings.output.format == neldec::TextFormat::fixed &&
           settings.invalid != InvalidRecords::skip;
}

// The lines of a block of records, as write_record writes them, the
// library's a block at a time: the one choice left is between a text and
// "invalid".
void write_fixed_lines(std::span<const neldec::DecodeResult> results, BlockResult& block) {
    // The room of the most a line can take always fits.
    const std::size_t room = neldec::fixed_line_room * results.size();
    char* const out = block.out.room(room);
    block.out.wrote(neldec::fixed_lines(out, out + room, results, "invalid").ptr);
    const bool any_invalid =
        std::ranges::any_of(results, [](const neldec::DecodeResult result) { return !result.valid; });
    block.flags |= any_invalid ? met_invalid : 0U;
}

// A block's bytes as the unsigned bytes they are.
std::span<const std::uint8_t> packed_bytes(const Block& block) noexcept {
    return {static_cast<const std::uint8_t*>(static_cast<const void*>(block.bytes.data())), block.bytes.size()};
}

// Decodes the records of a block of packed bytes.
void decode_packed_block(const DecodeRun& run, const Block& block, BlockResult& out) {
    const DecodeSettings& settings = run.settings;
    const RecordOutput& output = run.files[block.file].output;
    thread_local std::array<neldec::DecodeResult, records_at_once> results{};
    const std::span<const std::uint8_t> bytes = packed_bytes(block);
    for (const RecordsAt& at : block.records) {
        const neldec_records::RecordRun records{bytes.subspan(at.start), at.records, at.first};
        const neldec::RecordLayout layout = neldec_records::run_layout(records, settings.layout);
        for (std::uint64_t done = 0; done < records.records;) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(records_at_once, records.records - done));
            const std::span<const std::uint8_t> these =
                records.bytes.subspan(static_cast<std::size_t>(done) * layout.stride);
            static_cast<void>(neldec::decode_records(these, layout, std::span(results.data(), n)));
            const std::span<const neldec::DecodeResult> decoded(results.data(), n);
            if (plain_lines(settings)) {
                write_fixed_lines(decoded, out);
            } else if (output.form != OutputForm::plain) {
                write_packed_records(
                    out.out, output,
                    {these.data(), layout.stride, layout.order, records.first + done * settings.layout.stride,
                     settings.layout.stride, decoded, settings.invalid == InvalidRecords::skip});
                out.flags |=
                    std::ranges::all_of(decoded, [](neldec::DecodeResult r) { return r.valid; }) ? 0U : met_invalid;
            } else {
                for (std::size_t i = 0; i < n; ++i) {
                    take_record(run, output, 0, records.first + (done + i) * settings.layout.stride,
                                neldec::read_record(these.data() + i * layout.stride, layout.order), results[i], out);
                }
            }
            done += n;
        }
        out.records += records.records;
    }
}

// The message for a line that is not a record, with a word for a file of
// packed bytes, or a first line of a hex dump, read as text.
void not_a_record(BlockResult& out, std::string_view name, std::uint64_t number, std::string_view line) {
    add_note(out, {place(name, number), ": '", shown(without_comment(line)), "': ", neldec_records::not_a_record_text,
                   neldec_records::looks_packed(line)                     ? neldec_records::packed_hint(try_binary)
                   : number == 1 && neldec_records::looks_like_dump(line) ? neldec_records::dump_hint("try --hex")
                                                                          : std::string()});
}

// "NAME:LINE: line longer than 4096 bytes", with a word for a first line
// that looks like packed bytes.
std::string line_too_long_message(std::string_view name, std::uint64_t number, std::string_view line) {
    return place(name, number) + ": " + neldec_records::line_too_long_text() +
           (number == 1 && neldec_records::looks_packed(line.substr(0, longest_line + 1))
                ? neldec_records::packed_hint(try_binary)
                : "");
}

// Decodes the record lines of a block of text.
void decode_text_block(const DecodeRun& run, const Block& block, BlockResult& out) {
    const DecodeSettings& settings = run.settings;
    const NamedInput& file = run.files[block.file];
    // Plain lines go a block at a time, packed, through the block decoder and
    // write_fixed_lines, as binary input does.
    const bool in_blocks = plain_lines(settings);
    thread_local std::array<std::uint8_t, 3 * records_at_once> packed{};
    thread_local std::array<neldec::DecodeResult, records_at_once> results{};
    std::size_t held = 0;
    const auto write_held = [&] {
        const std::size_t n = neldec::decode_records(std::span(packed.data(), 3 * held), neldec::RecordLayout{},
                                                     std::span(results.data(), held));
        write_fixed_lines(std::span(results.data(), n), out);
        held = 0;
    };
    std::uint64_t taken = 0;
    const BlockLinesEnd end =
        block_lines(block, longest_line, [&](std::uint64_t number, std::uint64_t offset, std::string_view line) {
            const neldec_records::RecordLine record = neldec_records::read_record_line(line);
            // A dump's lines are records, one after another.
            if (record.kind == neldec_records::LineKind::record) [[likely]] {
                if (in_blocks) {
                    const neldec::Encoding e = record.encoding;
                    std::uint8_t* const at = packed.data() + 3 * held;
                    at[0] = e.control;
                    at[1] = e.high;
                    at[2] = e.low;
                    if (++held == records_at_once) {
                        write_held();
                    }
                } else {
                    take_record(run, file.output, number, offset, record.encoding, neldec::decode(record.encoding),
                                out);
                }
                return ++taken != block.limit;
            }
            if (record.kind == neldec_records::LineKind::skipped) {
                return true;
            }
            write_held();
            not_a_record(out, file.shown, number, line);
            out.flags |= met_trouble;
            out.stop = stop_of(Trouble::malformed_record);
            return false;
        });
    write_held();
    if (end.end == InputEnd::too_long) {
        add_note(out, {line_too_long_message(file.shown, end.line, end.text)});
        out.flags |= met_trouble;
        out.stop = stop_of(Trouble::line_too_long);
    }
    out.records = taken;
}

void read_failed(Pipeline& pipeline, std::string_view name, int error) {
    pipeline.submit_note({name, ": read error: ", std::strerror(error)}, met_trouble, stop_of(Trouble::read_error));
}

// After the input: trouble when it ended inside a record or before the skip.
void finish_records(const DecodeSettings& settings, Pipeline& pipeline, const neldec_records::RecordCursor& cursor,
                    std::string_view where, std::optional<std::uint64_t> origin) {
    const neldec_records::EndProblem end = neldec_records::finish_records(cursor);
    if (end.kind != neldec_records::EndProblem::Kind::none) {
        pipeline.submit_note({where, ": ", neldec_records::describe(end, settings.layout, origin)}, met_trouble,
                             stop_of(Trouble::partial_record));
    }
}

// Bytes as the chars they are.
std::string_view as_chars(std::span<const std::uint8_t> bytes) noexcept {
    return {static_cast<const char*>(static_cast<const void*>(bytes.data())), bytes.size()};
}

// Adds the records that a part of a dump completes to the block being
// filled, copying in the bytes they take.
void add_records(Block& block, const neldec_records::RecordRuns& taken, std::uint64_t stride, std::uint64_t origin) {
    for (std::size_t r = 0; r < taken.size; ++r) {
        const neldec_records::RecordRun& run = taken.runs[r];
        const std::size_t start = block.bytes.size();
        block.bytes.append(as_chars(run.bytes.first(static_cast<std::size_t>((run.records - 1) * stride + 3))));
        block.records.push_back({start, run.records, origin + run.first});
    }
}

// The records in a block: enough for a block of their own.
std::uint64_t records_in(const Block& block) {
    return std::accumulate(block.records.begin(), block.records.end(), std::uint64_t{0},
                           [](std::uint64_t sum, const RecordsAt& at) { return sum + at.records; });
}

// The reading thread waits for input only after what it read is written out.
bool about_to_wait(const InputFile& input, Pipeline& pipeline) {
    return !input.regular && pipeline.pending() && input_would_wait(input);
}

void decode_binary(const DecodeRun& run, Pipeline& pipeline, const InputFile& input, std::size_t file) {
    const DecodeSettings& settings = run.settings;
    const NamedInput& named = run.files[file];
    neldec_records::RecordCursor cursor = neldec_records::start_records(settings.layout);
    // Reads of about a block's records, straight into the block.
    const std::size_t per_block = block_records(record_room(named.output));
    const auto chunk = static_cast<std::size_t>(std::clamp<std::uint64_t>(
        per_block * std::min<std::uint64_t>(settings.layout.stride, block_bytes), 4096, block_bytes));
    while (neldec_records::wants_more(cursor) && !pipeline.file_done(file)) {
        const bool waits = about_to_wait(input, pipeline);
        if (waits) {
            pipeline.input_waits();
        }
        Block& block = pipeline.block();
        block.file = file;
        block.bytes.clear();
        block.records.clear();
        char* const at = block.bytes.room(chunk);
        const std::ptrdiff_t got = read_input(input, at, chunk);
        if (waits) {
            pipeline.input_came();
        }
        if (got < 0) {
            read_failed(pipeline, named.shown, errno);
            return;
        }
        if (got == 0) {
            break;
        }
        progress_bytes(static_cast<std::size_t>(got));
        block.bytes.wrote(at + got);
        const std::span<const std::uint8_t> read = packed_bytes(block);
        const std::string_view kind = cursor.position == 0 ? neldec_records::known_file_signature(read) : "";
        const neldec_records::RecordRuns taken = neldec_records::take_records(cursor, read);
        // The records lie in the bytes read, but for one that the read
        // before began, whose bytes the cursor joined: they are added to
        // the block after the bytes read, and the records kept in order.
        for (std::size_t r = 0; r < taken.size; ++r) {
            const neldec_records::RecordRun& records = taken.runs[r];
            const bool in_read =
                records.bytes.data() >= read.data() && records.bytes.data() < read.data() + read.size();
            std::size_t start = block.bytes.size();
            if (in_read) {
                start = static_cast<std::size_t>(records.bytes.data() - read.data());
            } else {
                block.bytes.append(as_chars(records.bytes.first(3)));
            }
            block.records.push_back({start, records.records, records.first});
        }
        if (!block.records.empty()) {
            pipeline.submit(block.bytes.size());
        }
        if (!kind.empty()) {
            pipeline.submit_note({named.shown, ": warning: ", neldec_records::signature_warning(kind)}, 0, Stop::none);
        }
    }
    if (neldec_records::wants_more(cursor) && !pipeline.file_done(file)) {
        finish_records(settings, pipeline, cursor, named.shown, 0);
    }
}

// A dump's problem, after the records before it: "FILE:LINE: 'token': what".
void dump_problem(const DecodeSettings& settings, Pipeline& pipeline, std::string_view name,
                  const neldec_records::DumpProblem& p) {
    std::string hint;
    if (p.radix_open) {
        hint = neldec_records::radix_hint("--offsets=" + std::string(neldec_records::offset_radix_list));
    } else if (p.looks_packed && settings.input == Input::hex) {
        hint = neldec_records::packed_hint(try_binary);
    }
    const std::string token = p.token.empty() ? std::string() : shown(p.token);
    pipeline.submit_note(
        {place(name, p.line), ": ", token.empty() ? "" : "'", token, token.empty() ? "" : "': ", p.what, hint},
        met_trouble, stop_of(Trouble::malformed_record));
}

// The hex dump is read here, on the reading thread, since its form and
// offsets are known only from the lines before; the records its bytes
// hold are copied into blocks, and decoded and written as packed input's
// are. False once the count is reached or the run stops.
bool take_dump_runs(const DecodeSettings& settings, Pipeline& pipeline, const neldec_records::DumpReader& dump,
                    neldec_records::RecordCursor& cursor, std::size_t per_block, std::size_t file) {
    for (const neldec_records::DumpRun& run : dump.runs) {
        const std::span<const std::uint8_t> bytes(dump.bytes.data() + run.start, run.size);
        for (std::uint64_t left = run.times; left != 0;) {
            if (const std::uint64_t passed = neldec_records::pass_repeats(cursor, bytes.size(), left); passed != 0) {
                left -= passed;
                continue;
            }
            Block& block = pipeline.block();
            block.file = file;
            add_records(block, neldec_records::take_records(cursor, bytes), settings.layout.stride, dump.origin);
            // A '*' of many repeats fills many blocks.
            if (records_in(block) >= per_block || block.records.size() >= records_at_once) {
                pipeline.submit(block.bytes.size());
            }
            if (!neldec_records::wants_more(cursor) || pipeline.file_done(file)) {
                return false;
            }
            --left;
        }
    }
    return true;
}

// Hands over the records gathered so far.
void hand_over(Pipeline& pipeline) {
    if (!pipeline.block().records.empty()) {
        pipeline.submit(pipeline.block().bytes.size());
    }
}

void decode_hex(const DecodeRun& run, Pipeline& pipeline, const InputFile& input, std::size_t file) {
    const DecodeSettings& settings = run.settings;
    const NamedInput& named = run.files[file];
    neldec_records::DumpReader dump =
        neldec_records::start_dump({settings.radix, settings.output.form != OutputForm::plain});
    neldec_records::RecordCursor cursor = neldec_records::start_records(settings.layout);
    const std::size_t per_block = block_records(record_room(named.output));
    Block& first = pipeline.block();
    first.file = file;
    first.bytes.clear();
    first.records.clear();
    std::vector<char> chunk(chunk_size);
    neldec_records::DumpProblem problem;
    for (bool at_end = false; problem.empty() && !at_end;) {
        const bool waits = !input.regular && input_would_wait(input);
        if (waits) {
            hand_over(pipeline);
            pipeline.input_waits();
        }
        const std::ptrdiff_t got = read_input(input, chunk.data(), chunk.size());
        if (waits) {
            pipeline.input_came();
        }
        if (got < 0) {
            const int error = errno;
            hand_over(pipeline);
            read_failed(pipeline, named.shown, error);
            return;
        }
        progress_bytes(static_cast<std::size_t>(got));
        at_end = got == 0;
        problem = at_end
                      ? neldec_records::finish_dump(dump)
                      : neldec_records::read_dump(dump, std::string_view(chunk.data(), static_cast<std::size_t>(got)));
        // The bytes before a problem are records all the same; the count may end the reading first.
        if (!take_dump_runs(settings, pipeline, dump, cursor, per_block, file)) {
            hand_over(pipeline);
            return;
        }
    }
    hand_over(pipeline);
    if (!problem.empty()) {
        dump_problem(settings, pipeline, named.shown, problem);
        return;
    }
    const std::string where = dump.last_line != 0 ? place(named.shown, dump.last_line) : named.shown;
    finish_records(settings, pipeline, cursor, where, dump.origin_known ? std::optional(dump.origin) : std::nullopt);
}

void decode_text(const DecodeRun& run, Pipeline& pipeline, const InputFile& input, std::size_t file) {
    const NamedInput& named = run.files[file];
    const InputResult lines =
        read_line_blocks(input, pipeline, file, block_records(record_room(named.output)), longest_line);
    if (lines.end == InputEnd::too_long) {
        // The line is what the block being filled holds.
        pipeline.submit_note({line_too_long_message(named.shown, lines.line, pipeline.block().bytes.view())},
                             met_trouble, stop_of(Trouble::line_too_long));
    } else if (lines.end == InputEnd::read_error) {
        read_failed(pipeline, named.shown, lines.error);
    }
}

}  // namespace

void decode_block(const DecodeRun& run, const Block& block, BlockResult& out) {
    if (run.settings.input == Input::text) {
        decode_text_block(run, block, out);
    } else {
        decode_packed_block(run, block, out);
    }
}

void decode_input(const DecodeRun& run, Pipeline& pipeline, const InputFile& input, std::size_t file) {
    if (run.settings.layout.count == 0) {
        return;  // nothing is read for no records
    }
    switch (run.settings.input) {
    case Input::binary:
        decode_binary(run, pipeline, input, file);
        return;
    case Input::hex:
        decode_hex(run, pipeline, input, file);
        return;
    case Input::text:
        break;
    }
    decode_text(run, pipeline, input, file);
}

}  // namespace nelfp
