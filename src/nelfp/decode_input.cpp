// nelfp decode's readers: each input read in blocks, its records found by
// the record policy and decoded a block at a time.
#include <neldec/number_text.hpp>
#include <neldec/three_byte_value.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "decode.hpp"
#include "output.hpp"
#include "progress.hpp"
#include "record_reader.hpp"

namespace nelfp {
namespace {

using neldec_records::InvalidRecords;

constexpr std::size_t records_at_once = 1 << 12;
constexpr std::size_t chunk_size = 1 << 16;
constexpr std::size_t name_shown = 4096;

std::string place(std::string_view name, std::uint64_t line) {
    return shown(name, name_shown) + ":" + std::to_string(line);
}

// Writes one record, or leaves it out.
void take_record(const DecodeSettings& settings, std::uint64_t line_number, std::uint64_t offset, neldec::Encoding e,
                 neldec::DecodeResult result, Tally& tally) {
    progress_record();
    if (!result.valid) {
        tally.invalid = true;
        if (settings.invalid == InvalidRecords::skip) {
            return;
        }
    }
    write_record(settings.output, line_number, offset, e, result);
}

// Whether records are written as their text alone, each one: the lines of
// a dump of millions, written by write_fixed_lines.
bool plain_lines(const DecodeSettings& settings) {
    return settings.output.form == OutputForm::plain && settings.output.format == neldec::TextFormat::fixed &&
           settings.invalid != InvalidRecords::skip;
}

// The lines of a block of records, as write_record writes them, with less
// asked of each: the one choice left is between a text and "invalid".
void write_fixed_lines(std::span<const neldec::DecodeResult> results, Tally& tally) {
    constexpr std::string_view invalid = "invalid\n";
    constexpr std::size_t room = 64;  // the longest fixed text, 43, and its LF
    bool any_invalid = false;
    for (const neldec::DecodeResult result : results) {
        char* out = neldec_output::output_space(room);
        if (result.valid) {
            out = neldec::to_chars(out, out + room - 1, result.value, neldec::TextFormat::fixed).ptr;
            *out++ = '\n';
        } else {
            out = std::copy(invalid.begin(), invalid.end(), out);
            any_invalid = true;
        }
        neldec_output::output_written(out);
    }
    detail::progress_records_done += results.size();
    tally.invalid = tally.invalid || any_invalid;
}

// Decodes and writes the records a block completes. `origin` is the offset
// of the input's first byte. False once the count is reached.
bool take_block(const DecodeSettings& settings, neldec_records::RecordCursor& cursor,
                std::span<const std::uint8_t> block, std::uint64_t origin, Tally& tally) {
    static std::array<neldec::DecodeResult, records_at_once> results{};
    const neldec_records::RecordRuns taken = neldec_records::take_records(cursor, block);
    for (std::size_t r = 0; r < taken.size; ++r) {
        const neldec_records::RecordRun& run = taken.runs[r];
        const neldec::RecordLayout layout = neldec_records::run_layout(run, settings.layout);
        for (std::uint64_t done = 0; done < run.records;) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(records_at_once, run.records - done));
            const std::span<const std::uint8_t> bytes =
                run.bytes.subspan(static_cast<std::size_t>(done) * layout.stride);
            static_cast<void>(neldec::decode_records(bytes, layout, std::span(results.data(), n)));
            if (plain_lines(settings)) {
                write_fixed_lines(std::span(results.data(), n), tally);
            } else {
                for (std::size_t i = 0; i < n; ++i) {
                    take_record(settings, 0, origin + run.first + (done + i) * settings.layout.stride,
                                neldec::read_record(bytes.data() + i * layout.stride, layout.order), results[i], tally);
                }
            }
            done += n;
        }
    }
    return neldec_records::wants_more(cursor);
}

bool read_failed(std::string_view name, Tally& tally) {
    complain({shown(name, name_shown), ": read error: ", std::strerror(errno)});
    tally.trouble = true;
    return true;  // the run goes on with the next file
}

// After the input: trouble when it ended inside a record or before the skip.
bool finish_records(const DecodeSettings& settings, const neldec_records::RecordCursor& cursor, std::string_view where,
                    std::optional<std::uint64_t> origin, Tally& tally) {
    const neldec_records::EndProblem end = neldec_records::finish_records(cursor);
    if (end.kind == neldec_records::EndProblem::Kind::none) {
        return true;
    }
    complain({where, ": ", neldec_records::describe(end, settings.layout, origin)});
    tally.trouble = true;
    return false;
}

bool decode_binary(const DecodeSettings& settings, std::FILE* file, std::string_view name, Tally& tally) {
    neldec_records::RecordCursor cursor = neldec_records::start_records(settings.layout);
    static std::array<std::uint8_t, chunk_size> chunk{};
    while (neldec_records::wants_more(cursor)) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
        if (got == 0) {
            break;
        }
        progress_bytes(got);
        if (!take_block(settings, cursor, std::span(chunk.data(), got), 0, tally)) {
            return true;
        }
    }
    if (std::ferror(file) != 0) {
        return read_failed(name, tally);
    }
    return finish_records(settings, cursor, shown(name, name_shown), 0, tally);
}

// A dump's problem, after the records before it: "FILE:LINE: 'token': what".
void dump_problem(const DecodeSettings& settings, std::string_view name, const neldec_records::DumpProblem& p) {
    std::string hint;
    if (p.radix_open) {
        hint = " (--offsets=o, d or x states the offsets' radix)";
    } else if (p.looks_packed && settings.input == Input::hex) {
        hint = " (this looks like packed bytes: try --binary)";
    }
    const std::string token = p.token.empty() ? std::string() : shown(p.token);
    complain({place(name, p.line), ": ", token.empty() ? "" : "'", token, token.empty() ? "" : "': ", p.what, hint});
}

// The bytes a part of the dump gave, through the records; false once the
// count is reached.
bool take_dump_runs(const DecodeSettings& settings, const neldec_records::DumpReader& dump,
                    neldec_records::RecordCursor& cursor, Tally& tally) {
    for (const neldec_records::DumpRun& run : dump.runs) {
        const std::span<const std::uint8_t> bytes(dump.bytes.data() + run.start, run.size);
        for (std::uint64_t left = run.times; left != 0;) {
            if (const std::uint64_t passed = neldec_records::pass_repeats(cursor, bytes.size(), left); passed != 0) {
                left -= passed;
                continue;
            }
            if (!take_block(settings, cursor, bytes, dump.origin, tally)) {
                return false;
            }
            --left;
        }
    }
    return neldec_records::wants_more(cursor);
}

bool decode_hex(const DecodeSettings& settings, std::FILE* file, std::string_view name, Tally& tally) {
    neldec_records::DumpReader dump =
        neldec_records::start_dump({settings.radix, settings.output.form != OutputForm::plain});
    neldec_records::RecordCursor cursor = neldec_records::start_records(settings.layout);
    static std::array<char, chunk_size> chunk{};
    neldec_records::DumpProblem problem;
    bool at_end = false;
    while (neldec_records::wants_more(cursor) && problem.empty() && !at_end) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
        progress_bytes(got);
        at_end = got == 0;
        problem = at_end ? neldec_records::finish_dump(dump)
                         : neldec_records::read_dump(dump, std::string_view(chunk.data(), got));
        // The bytes before a problem are records all the same; the count may end the reading first.
        if (!take_dump_runs(settings, dump, cursor, tally)) {
            return true;
        }
    }
    if (!problem.empty()) {
        dump_problem(settings, name, problem);
        tally.trouble = true;
        return false;
    }
    if (std::ferror(file) != 0) {
        return read_failed(name, tally);
    }
    const std::string where = dump.last_line != 0 ? place(name, dump.last_line) : shown(name, name_shown);
    return finish_records(settings, cursor, where, dump.origin_known ? std::optional(dump.origin) : std::nullopt,
                          tally);
}

// The message for a line that is not a record, with a word for a file of
// packed bytes read as text.
void not_a_record(std::string_view name, std::uint64_t number, std::string_view line) {
    complain({place(name, number), ": '", shown(without_comment(line)), "': not three hex bytes or six hex digits",
              neldec_records::looks_packed(line) ? " (this looks like packed bytes: try --binary)" : ""});
}

bool decode_text(const DecodeSettings& settings, std::FILE* file, std::string_view name, Tally& tally) {
    std::uint64_t offset = 0;
    std::uint64_t left = settings.layout.count;
    bool malformed = false;
    // Plain lines go a block at a time, packed, through the block decoder and
    // write_fixed_lines, as binary input does.
    const bool in_blocks = plain_lines(settings);
    static std::array<std::uint8_t, 3 * records_at_once> packed{};
    static std::array<neldec::DecodeResult, records_at_once> results{};
    std::size_t held = 0;
    const auto write_held = [&] {
        const std::size_t n = neldec::decode_records(std::span(packed.data(), 3 * held), neldec::RecordLayout{},
                                                     std::span(results.data(), held));
        write_fixed_lines(std::span(results.data(), n), tally);
        held = 0;
    };
    std::string first_line;  // kept for a word on a file that looks packed
    const LinesResult lines = read_lines(
        file, longest_line,
        [&](std::uint64_t number, std::string_view line) {
            const std::uint64_t line_offset = offset;
            offset += line.size() + 1;
            const neldec_records::RecordLine record = neldec_records::read_record_line(line);
            if (record.kind == neldec_records::LineKind::skipped) {
                return true;
            }
            if (record.kind == neldec_records::LineKind::malformed) {
                write_held();
                not_a_record(name, number, line);
                malformed = true;
                return false;
            }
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
                take_record(settings, number, line_offset, record.encoding, neldec::decode(record.encoding), tally);
            }
            return --left != 0;
        },
        [&](std::string_view chunk) {
            if (offset == 0 && first_line.empty()) {
                first_line = chunk.substr(0, std::min(chunk.find('\n'), longest_line + 1));
            }
            progress_bytes(chunk.size());
        });
    write_held();
    if (malformed) {
        tally.trouble = true;
        return false;
    }
    switch (lines.end) {
    case LinesEnd::too_long:
        complain({place(name, lines.lines + 1), ": line longer than ", std::to_string(longest_line), " bytes",
                  lines.lines == 0 && neldec_records::looks_packed(first_line)
                      ? " (this looks like packed bytes: try --binary)"
                      : ""});
        tally.trouble = true;
        return false;
    case LinesEnd::read_error:
        return read_failed(name, tally);
    default:
        return true;
    }
}

}  // namespace

bool decode_input(const DecodeSettings& settings, std::FILE* file, std::string_view name, Tally& tally) {
    if (settings.layout.count == 0) {
        return true;  // nothing is read for no records
    }
    switch (settings.input) {
    case Input::binary:
        return decode_binary(settings, file, name, tally);
    case Input::hex:
        return decode_hex(settings, file, name, tally);
    case Input::text:
        break;
    }
    return decode_text(settings, file, name, tally);
}

}  // namespace nelfp
