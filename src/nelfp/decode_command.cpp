// nelfp decode [OPTION]... [FILE]...
#include <neldec/number_text.hpp>
#include <neldec/three_byte_value.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "blocks.hpp"
#include "command_line.hpp"
#include "commands.hpp"
#include "input.hpp"
#include "options.hpp"
#include "output.hpp"
#include "pipeline.hpp"
#include "progress.hpp"
#include "record_reader.hpp"
#include "record_writer.hpp"
#include "records/hex_dump.hpp"
#include "rendering/record_csv.hpp"

namespace nelfp {
namespace {

constexpr std::string_view decode_usage =
    "Usage: nelfp decode [OPTION]... [FILE]...\n"
    "Decode the records of each FILE in turn, or of standard input when there is\n"
    "no FILE or FILE is -, and write one line for each.\n"
    "\n"
    "A text record is a line of three hex bytes (7D 00 2D, 7D,00,2D, 0x7D 0x00 0x2D)\n"
    "or six hex digits (7D002D, 0x7D002D), up to 4096 bytes; blank lines and #\n"
    "comments are skipped.\n"
    "\n"
    "Input:\n"
    "  -b, --binary         packed records, three bytes each (see --order)\n"
    "  -x, --hex            a hex dump: pairs of hex digits (xxd -p, od -An -tx1),\n"
    "                       or xxd, od -tx1 and hexdump -C output, offsets and\n"
    "                       characters left out; records run across lines\n"
    "      --order=ORDER    the bytes of a record as stored: chl (control, high,\n"
    "                       low: the default), clh, hlc, lhc, hcl or lch\n"
    "      --skip=N         skip N bytes at the start of each file\n"
    "      --stride=N       N bytes from one record's start to the next (3 or more)\n"
    "      --count=N        read at most N records of each file\n"
    "Output:\n"
    "  -f, --format=FORMAT  fixed: two decimals, as neldec prints (the default);\n"
    "                       shortest: the shortest text that reads back the same;\n"
    "                       exact: every digit of the stored value\n"
    "      --csv            CSV rows: file,line,offset,control,high,low,valid,value\n"
    "      --json           a JSON object a line: file, line, offset, bytes,\n"
    "                       valid, value, text\n"
    "      --invalid=MODE   what a record whose valid bit is clear does: fail\n"
    "                       (written as invalid, exit status 1: the default), mark\n"
    "                       (written, status left alone) or skip (left out)\n"
    "Running:\n"
    "  -j, --threads=N      decode on N threads; 0, the default, for one a\n"
    "                       processor this process may use, up to 16\n"
    "      --line-buffered  write each line out at once, as on a terminal\n"
    "      --progress       show the progress on standard error\n"
    "  -h, --help           show this help\n"
    "      --version        show the version\n"
    "\n"
    "--order, --skip and --stride are for --binary and --hex input.\n"
    "\n"
    "Exit status: 0 when every record was valid, 1 when one was not, 2 for\n"
    "trouble; the first malformed record stops the run.\n";

enum class InputForm { text, binary, hex };
enum class Invalid { fail, mark, skip };

struct Settings {
    InputForm input = InputForm::text;
    neldec::RecordLayout layout;
    std::uint64_t skip = 0;
    std::uint64_t count = std::numeric_limits<std::uint64_t>::max();
    bool layout_given = false;
    Invalid invalid = Invalid::fail;
    RecordOutput output;
};

// What the blocks of a run meet.
enum : unsigned {
    met_invalid = 1U << 0U,
    met_trouble = 1U << 1U,
};

// Each input's name as the output and the messages give it.
struct Named {
    RecordOutput output;
    std::string shown;
};

// What stays the same for the whole run, which every worker reads.
struct Run {
    Settings settings;
    std::vector<Named> files;
};

// "NAME:AT", the name as shown().
std::string place(std::string_view name, std::uint64_t at) {
    return std::string(name) + ":" + std::to_string(at);
}

// Writes one record, or leaves it out.
void take_record(const Run& run, const RecordOutput& output, std::uint64_t line_number, std::uint64_t offset,
                 neldec::Encoding e, neldec::DecodeResult result, BlockResult& out) {
    if (!result.valid) {
        out.flags |= met_invalid;
        if (run.settings.invalid == Invalid::skip) {
            return;
        }
    }
    write_record(out.out, output, line_number, offset, e, result);
}

// Whether records are written as their text alone, each one: the lines of
// a dump of millions, written by write_fixed_lines.
bool plain_lines(const Settings& settings) {
    return settings.output.form == OutputForm::plain && settings.output.format == neldec::TextFormat::fixed &&
           settings.invalid != Invalid::skip;
}

// The lines of a block of records, as write_record writes them, with less
// asked of each: the one choice left is between a text and "invalid".
void write_fixed_lines(std::span<const neldec::DecodeResult> results, BlockResult& block) {
    constexpr std::string_view invalid = "invalid\n";
    constexpr std::size_t room = 64;  // the longest fixed text, 43, and its LF
    bool any_invalid = false;
    char* out = block.out.room(room * results.size());
    for (const neldec::DecodeResult result : results) {
        if (result.valid) {
            out = neldec::to_chars(out, out + room - 1, result.value, neldec::TextFormat::fixed).ptr;
            *out++ = '\n';
        } else {
            out = std::copy(invalid.begin(), invalid.end(), out);
            any_invalid = true;
        }
    }
    block.out.wrote(out);
    block.flags |= any_invalid ? met_invalid : 0U;
}

constexpr std::size_t records_at_once = 1 << 12;

// Decodes the records of a block of packed bytes (see PackedReader).
void decode_packed_block(const Run& run, const Block& block, BlockResult& out) {
    const Settings& settings = run.settings;
    const RecordOutput& output = run.files[block.file].output;
    const neldec::RecordLayout layout = block_layout(settings.layout);
    const std::span<const std::uint8_t> bytes = packed_bytes(block);
    const std::size_t records = neldec::record_count(bytes.size(), layout);
    thread_local std::array<neldec::DecodeResult, records_at_once> results{};
    for (std::size_t start = 0; start < records;) {
        const std::span<const std::uint8_t> rest = bytes.subspan(start * layout.stride);
        const std::size_t n =
            neldec::decode_records(rest, layout, std::span(results.data(), std::min(records_at_once, records - start)));
        if (plain_lines(settings)) {
            write_fixed_lines(std::span(results.data(), n), out);
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                take_record(run, output, 0, block.offset + (start + i) * settings.layout.stride,
                            neldec::read_record(rest.data() + i * layout.stride, layout.order), results[i], out);
            }
        }
        start += n;
    }
    out.records = records;
}

// Decodes the record lines of a block of text.
void decode_text_block(const Run& run, const Block& block, BlockResult& out) {
    const Settings& settings = run.settings;
    const Named& file = run.files[block.file];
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
            const RecordLine record = read_record_line(line);
            // A dump's lines are records, one after another.
            if (record.kind == LineKind::record) [[likely]] {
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
            if (record.kind == LineKind::skipped) {
                return true;
            }
            write_held();
            add_note(out, {place(file.shown, number), ": '", shown(without_comment(line)),
                           "': not three hex bytes or six hex digits"});
            out.flags |= met_trouble;
            out.stop = Stop::run;
            return false;
        });
    write_held();
    if (end.end == InputEnd::too_long) {
        add_note(out, {place(file.shown, end.line), ": line longer than ", std::to_string(longest_line), " bytes"});
        out.flags |= met_trouble;
        out.stop = Stop::run;
    }
    out.records = taken;
}

// Each reader returns false when malformed input stops the run.
bool read_failed(Pipeline& pipeline, std::string_view name, int error) {
    pipeline.submit_note({name, ": read error: ", std::strerror(error)}, met_trouble, Stop::none);
    return true;  // the run goes on with the next file
}

// After the input: trouble when a record was cut short.
bool finish_records(Pipeline& pipeline, PackedReader& reader, std::string_view name) {
    std::uint64_t offset = 0;
    const std::size_t cut = finish_packed(reader, offset);
    if (cut == 0) {
        return true;
    }
    pipeline.submit_note({place(name, offset), ": partial record of ", cut == 1 ? "1 byte" : "2 bytes", " at the end"},
                         met_trouble, Stop::run);
    return false;
}

bool decode_binary(const Run& run, Pipeline& pipeline, const Input& input, std::uint64_t file) {
    const Settings& settings = run.settings;
    const std::string& name = run.files[file].shown;
    PackedReader reader;
    start_packed(reader, pipeline, file, settings.layout, settings.skip, settings.count,
                 block_records(record_room(run.files[file].output)));
    while (!pipeline.stopped() && !packed_done(reader)) {
        // Before a read that would wait, what is read is written out.
        const bool waits = !input.regular && (pipeline.pending() || reader.in_block != 0 || reader.partial >= 3) &&
                           input_would_wait(input);
        if (waits) {
            hand_over_packed(reader);
            pipeline.input_waits();
        }
        const std::span<char> space = packed_read_space(reader);
        const std::ptrdiff_t got = read_input(input, space.data(), space.size());
        if (waits) {
            pipeline.input_came();
        }
        if (got < 0) {
            const int error = errno;
            hand_over_packed(reader);
            return read_failed(pipeline, name, error);
        }
        if (got == 0) {
            return finish_records(pipeline, reader, name);
        }
        progress_bytes(static_cast<std::size_t>(got));
        packed_read(reader, static_cast<std::size_t>(got));
    }
    return true;
}

// The hex dump is read here, on the reading thread, since its form and
// offsets are known only from the lines before; its bytes are decoded and
// written in blocks as packed input's are.
bool decode_hex(const Run& run, Pipeline& pipeline, const Input& input, std::uint64_t file) {
    const Settings& settings = run.settings;
    const std::string& name = run.files[file].shown;
    PackedReader reader;
    start_packed(reader, pipeline, file, settings.layout, settings.skip, settings.count,
                 block_records(record_room(run.files[file].output)));
    neldec_records::HexDumpReader dump;
    bool malformed = false;
    const auto problem = [&](std::uint64_t number, const neldec_records::HexDumpLine& line) {
        hand_over_packed(reader);  // what came before is written
        const std::string token = line.token.empty() ? std::string() : shown(line.token);
        pipeline.submit_note(
            {place(name, number), ": ", token.empty() ? "" : "'", token, token.empty() ? "" : "': ", line.problem},
            met_trouble, Stop::run);
        malformed = true;
    };
    const auto add = [&](const std::vector<std::uint8_t>& bytes) {
        feed_packed(reader, bytes);
        return !packed_done(reader) && !pipeline.stopped();
    };
    const InputResult lines = read_input_lines(
        input, pipeline, std::numeric_limits<std::size_t>::max() / 2,
        [&](std::uint64_t number, std::string_view text) {
            const neldec_records::HexDumpLine line = neldec_records::read_hex_dump_line(dump, text);
            if (!line.problem.empty()) {
                problem(number, line);
                return false;
            }
            for (std::uint64_t i = 0; i < line.repeats; ++i) {
                if (!add(dump.repeated)) {
                    return false;
                }
            }
            return add(dump.line);
        },
        [&] { hand_over_packed(reader); });
    if (malformed) {
        return false;
    }
    if (lines.end == InputEnd::read_error) {
        hand_over_packed(reader);
        return read_failed(pipeline, name, lines.error);
    }
    if (lines.end == InputEnd::stopped) {
        return true;  // --count reached
    }
    if (const neldec_records::HexDumpLine end = neldec_records::finish_hex_dump(dump); !end.problem.empty()) {
        problem(lines.line, end);
        return false;
    }
    return finish_records(pipeline, reader, name);
}

bool decode_text(const Run& run, Pipeline& pipeline, const Input& input, std::uint64_t file) {
    const std::string& name = run.files[file].shown;
    const InputResult lines =
        read_line_blocks(input, pipeline, file, block_records(record_room(run.files[file].output)), longest_line);
    switch (lines.end) {
    case InputEnd::too_long:
        pipeline.submit_note({place(name, lines.line), ": line longer than ", std::to_string(longest_line), " bytes"},
                             met_trouble, Stop::run);
        return false;
    case InputEnd::read_error:
        return read_failed(pipeline, name, lines.error);
    default:
        return true;
    }
}

}  // namespace

int decode_command(int argc, char** argv) {
    enum : int {
        csv_option = first_command_option,
        json_option,
        order_option,
        skip_option,
        stride_option,
        count_option,
        invalid_option
    };
    static constexpr std::array<option, 17> long_options = {{
        {"binary", no_argument, nullptr, 'b'},
        {"hex", no_argument, nullptr, 'x'},
        {"format", required_argument, nullptr, 'f'},
        {"csv", no_argument, nullptr, csv_option},
        {"json", no_argument, nullptr, json_option},
        {"order", required_argument, nullptr, order_option},
        {"skip", required_argument, nullptr, skip_option},
        {"stride", required_argument, nullptr, stride_option},
        {"count", required_argument, nullptr, count_option},
        {"invalid", required_argument, nullptr, invalid_option},
        {"threads", required_argument, nullptr, 'j'},
        {"line-buffered", no_argument, nullptr, line_buffered_option},
        {"progress", no_argument, nullptr, progress_option},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, version_option},
        {nullptr, 0, nullptr, 0},
    }};
    Settings settings;
    SharedOptions shared;
    std::vector<const char*> files;
    const CommandLine command_line{argc, argv, "+:bxf:j:h", long_options.data(), false};
    const bool parsed = parse_command_line(
        command_line, shared,
        [&](int code, const char* argument) {
            switch (code) {
            case 'b':
                settings.input = InputForm::binary;
                return true;
            case 'x':
                settings.input = InputForm::hex;
                return true;
            case 'f':
                return parse_text_format("decode", argument, settings.output.format);
            case csv_option:
                settings.output.form = OutputForm::csv;
                return true;
            case json_option:
                settings.output.form = OutputForm::json;
                return true;
            case order_option:
                settings.layout_given = true;
                return parse_byte_order("decode", argument, settings.layout.order);
            case skip_option:
                settings.layout_given = true;
                return parse_number("decode", "--skip", argument, 0, settings.skip);
            case stride_option: {
                settings.layout_given = true;
                std::uint64_t stride = 0;
                const bool ok = parse_number("decode", "--stride", argument, 3, stride);
                settings.layout.stride = static_cast<std::size_t>(std::min<std::uint64_t>(stride, 1U << 30U));
                return ok;
            }
            case count_option:
                return parse_number("decode", "--count", argument, 1, settings.count);
            case invalid_option: {
                const std::string_view mode = argument;
                settings.invalid = mode == "fail" ? Invalid::fail : mode == "mark" ? Invalid::mark : Invalid::skip;
                if (mode != "fail" && mode != "mark" && mode != "skip") {
                    usage_error("decode", {"invalid mode '", shown(mode), "' for --invalid (fail, mark or skip)"});
                    return false;
                }
                return true;
            }
            default:
                return true;
            }
        },
        files);
    if (!parsed) {
        return status_trouble;
    }
    if (const std::optional<int> answered = answer_shared_options(shared, decode_usage)) {
        return *answered;
    }
    if (settings.layout_given && settings.input == InputForm::text) {
        usage_error("decode", {"--order, --skip and --stride need --binary or --hex"});
        return status_trouble;
    }
    if (files.empty()) {
        files.push_back("-");
    }

    Run run{settings, {}};
    run.files.reserve(files.size());
    for (const char* path : files) {
        Named named{settings.output, shown(path, 4096)};
        name_file(named.output, path);
        run.files.push_back(std::move(named));
    }
    PipelineSettings pipeline_settings = shared_pipeline_settings(shared);
    if (settings.input == InputForm::text) {
        pipeline_settings.records_per_file = settings.count;
    }
    Pipeline pipeline(pipeline_settings, [&run](const Block& block, BlockResult& result) {
        if (run.settings.input == InputForm::text) {
            decode_text_block(run, block, result);
        } else {
            decode_packed_block(run, block, result);
        }
    });
    if (settings.output.form == OutputForm::csv) {
        write_out(neldec_rendering::record_csv_header);
    }
    start_progress(shared.progress, files);
    for (std::uint64_t file = 0; file < files.size() && !pipeline.stopped(); ++file) {
        Input input;
        if (!open_input(files[file], input)) {
            pipeline.block().file = file;
            pipeline.submit_note({run.files[file].shown, ": ", std::strerror(errno)}, met_trouble, Stop::none);
            continue;
        }
        bool go_on = true;
        switch (settings.input) {
        case InputForm::text:
            go_on = decode_text(run, pipeline, input, file);
            break;
        case InputForm::binary:
            go_on = decode_binary(run, pipeline, input, file);
            break;
        case InputForm::hex:
            go_on = decode_hex(run, pipeline, input, file);
            break;
        }
        close_input(input);
        if (!go_on) {
            break;
        }
    }
    pipeline.drain();
    end_progress();
    const unsigned met = pipeline.flags();
    const bool invalid_fails = (met & met_invalid) != 0 && settings.invalid == Invalid::fail;
    return finish_output((met & met_trouble) != 0 ? status_trouble : (invalid_fails ? 1 : 0));
}

}  // namespace nelfp
