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

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "command_line.hpp"
#include "commands.hpp"
#include "options.hpp"
#include "output.hpp"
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
    "      --progress       show the progress on standard error\n"
    "  -h, --help           show this help\n"
    "      --version        show the version\n"
    "\n"
    "--order, --skip and --stride are for --binary and --hex input.\n"
    "\n"
    "Exit status: 0 when every record was valid, 1 when one was not, 2 for\n"
    "trouble; the first malformed record stops the run.\n";

enum class Input { text, binary, hex };
enum class Invalid { fail, mark, skip };

struct Settings {
    Input input = Input::text;
    neldec::RecordLayout layout;
    std::uint64_t skip = 0;
    std::uint64_t count = std::numeric_limits<std::uint64_t>::max();
    bool layout_given = false;
    Invalid invalid = Invalid::fail;
    RecordOutput output;
};

// What a run has met so far.
struct Tally {
    bool invalid = false;
    bool trouble = false;
};

std::string place(std::string_view name, std::uint64_t at) {
    return shown(name, 4096) + ":" + std::to_string(at);
}

// Writes one record, or leaves it out.
void take_record(const Settings& settings, std::uint64_t line_number, std::uint64_t offset, neldec::Encoding e,
                 neldec::DecodeResult result, Tally& tally) {
    progress_record();
    if (!result.valid) {
        tally.invalid = true;
        if (settings.invalid == Invalid::skip) {
            return;
        }
    }
    write_record(settings.output, line_number, offset, e, result);
}

// Whether records are written as their text alone, each one: the lines of
// a dump of millions, written by write_fixed_lines.
bool plain_lines(const Settings& settings) {
    return settings.output.form == OutputForm::plain && settings.output.format == neldec::TextFormat::fixed &&
           settings.invalid != Invalid::skip;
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

// Packed records in a layout, fed a block at a time: from a file or from
// the bytes of a hex dump.
struct Packed {
    std::vector<std::uint8_t> held;  // bytes not yet used
    std::uint64_t offset = 0;        // the file offset of held[0]
    std::uint64_t skip = 0;          // bytes still to pass over before the next record
    std::uint64_t left = 0;          // records still to read
};

constexpr std::size_t records_at_once = 1 << 12;

// Decodes every whole record held; false once `left` runs out.
bool decode_held(const Settings& settings, Packed& p, Tally& tally) {
    const neldec::RecordLayout layout = settings.layout;
    static std::array<neldec::DecodeResult, records_at_once> results{};
    std::size_t start = 0;
    while (p.left != 0) {
        const std::size_t passed = static_cast<std::size_t>(std::min<std::uint64_t>(p.skip, p.held.size() - start));
        start += passed;
        p.skip -= passed;
        const std::span<const std::uint8_t> rest(p.held.data() + start, p.held.size() - start);
        const std::size_t wanted = static_cast<std::size_t>(
            std::min<std::uint64_t>(p.left, std::min(records_at_once, neldec::record_count(rest.size(), layout))));
        if (wanted == 0) {
            break;
        }
        const std::size_t n = neldec::decode_records(rest, layout, std::span(results.data(), wanted));
        if (plain_lines(settings)) {
            write_fixed_lines(std::span(results.data(), n), tally);
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint8_t* const record = rest.data() + i * layout.stride;
                take_record(settings, 0, p.offset + start + i * layout.stride,
                            neldec::read_record(record, layout.order), results[i], tally);
            }
        }
        p.left -= n;
        const std::size_t used = n * layout.stride;
        if (used > rest.size()) {
            // The last record's stride runs past what is held.
            p.skip = used - rest.size();
            start = p.held.size();
        } else {
            start += used;
        }
    }
    p.held.erase(p.held.begin(), p.held.begin() + static_cast<std::ptrdiff_t>(start));
    p.offset += start;
    return p.left != 0;
}

// After the input: trouble when a record was cut short.
bool finish_packed(const Packed& p, std::string_view name, Tally& tally) {
    if (p.left == 0 || p.held.empty() || p.skip != 0) {
        return true;
    }
    complain({place(name, p.offset), ": partial record of ", p.held.size() == 1 ? "1 byte" : "2 bytes", " at the end"});
    tally.trouble = true;
    return false;
}

bool read_failed(std::string_view name, Tally& tally) {
    complain({shown(name, 4096), ": read error: ", std::strerror(errno)});
    tally.trouble = true;
    return true;  // the run goes on with the next file
}

bool line_too_long(std::string_view name, std::uint64_t line, Tally& tally) {
    complain({place(name, line), ": line longer than ", std::to_string(longest_line), " bytes"});
    tally.trouble = true;
    return false;
}

// Each reader returns false when malformed input stops the run.
bool decode_binary(const Settings& settings, std::FILE* file, std::string_view name, Tally& tally) {
    Packed p{{}, 0, settings.skip, settings.count};
    constexpr std::size_t chunk = 1 << 16;
    std::size_t got = 0;
    do {
        // Read straight in after the bytes still held.
        const std::size_t held = p.held.size();
        p.held.resize(held + chunk);
        got = std::fread(p.held.data() + held, 1, chunk, file);
        p.held.resize(held + got);
        progress_bytes(got);
        if (got != 0 && !decode_held(settings, p, tally)) {
            return true;
        }
    } while (got != 0);
    if (std::ferror(file) != 0) {
        return read_failed(name, tally);
    }
    return finish_packed(p, name, tally);
}

bool decode_hex(const Settings& settings, std::FILE* file, std::string_view name, Tally& tally) {
    Packed p{{}, 0, settings.skip, settings.count};
    neldec_records::HexDumpReader dump;
    bool malformed = false;
    const auto problem = [&](std::uint64_t number, const neldec_records::HexDumpLine& line) {
        decode_held(settings, p, tally);  // what came before is written
        const std::string token = line.token.empty() ? std::string() : shown(line.token);
        complain(
            {place(name, number), ": ", token.empty() ? "" : "'", token, token.empty() ? "" : "': ", line.problem});
        malformed = true;
    };
    // Decodes once a good block is held, so that a long '*' never piles up.
    const auto add = [&](const std::vector<std::uint8_t>& bytes) {
        p.held.insert(p.held.end(), bytes.begin(), bytes.end());
        return p.held.size() < 3 * records_at_once || decode_held(settings, p, tally);
    };
    const LinesResult lines = read_lines(
        file, std::numeric_limits<std::size_t>::max() / 2,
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
        progress_bytes);
    if (malformed) {
        tally.trouble = true;
        return false;
    }
    if (lines.end == LinesEnd::read_error) {
        return read_failed(name, tally);
    }
    if (lines.end == LinesEnd::stopped) {
        return true;  // --count reached
    }
    if (const neldec_records::HexDumpLine end = neldec_records::finish_hex_dump(dump); !end.problem.empty()) {
        problem(lines.lines, end);
        tally.trouble = true;
        return false;
    }
    decode_held(settings, p, tally);
    return finish_packed(p, name, tally);
}

bool decode_text(const Settings& settings, std::FILE* file, std::string_view name, Tally& tally) {
    std::uint64_t offset = 0;
    std::uint64_t left = settings.count;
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
    const LinesResult lines = read_lines(
        file, longest_line,
        [&](std::uint64_t number, std::string_view line) {
            const std::uint64_t line_offset = offset;
            offset += line.size() + 1;
            const RecordLine record = read_record_line(line);
            if (record.kind == LineKind::skipped) {
                return true;
            }
            if (record.kind == LineKind::malformed) {
                complain({place(name, number), ": '", shown(without_comment(line)),
                          "': not three hex bytes or six hex digits"});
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
        progress_bytes);
    write_held();
    if (malformed) {
        tally.trouble = true;
        return false;
    }
    switch (lines.end) {
    case LinesEnd::too_long:
        return line_too_long(name, lines.lines + 1, tally);
    case LinesEnd::read_error:
        return read_failed(name, tally);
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
    static constexpr std::array<option, 15> long_options = {{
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
        {"progress", no_argument, nullptr, progress_option},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, version_option},
        {nullptr, 0, nullptr, 0},
    }};
    Settings settings;
    SharedOptions shared;
    std::vector<const char*> files;
    const CommandLine command_line{argc, argv, "+:bxf:h", long_options.data(), false};
    const bool parsed = parse_command_line(
        command_line, shared,
        [&](int code, const char* argument) {
            switch (code) {
            case 'b':
                settings.input = Input::binary;
                return true;
            case 'x':
                settings.input = Input::hex;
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
    if (settings.layout_given && settings.input == Input::text) {
        usage_error("decode", {"--order, --skip and --stride need --binary or --hex"});
        return status_trouble;
    }
    if (files.empty()) {
        files.push_back("-");
    }

    if (settings.output.form == OutputForm::csv) {
        write_out(neldec_rendering::record_csv_header);
    }
    Tally tally;
    start_progress(shared.progress, files);
    for (const char* path : files) {
        const bool is_stdin = std::strcmp(path, "-") == 0;
        std::FILE* file = is_stdin ? stdin : std::fopen(path, "rb");
        if (file == nullptr) {
            complain({shown(path, 4096), ": ", std::strerror(errno)});
            tally.trouble = true;
            continue;
        }
#ifdef _WIN32
        if (is_stdin) {
            _setmode(_fileno(stdin), _O_BINARY);
        }
#endif
        name_file(settings.output, path);
        bool go_on = true;
        switch (settings.input) {
        case Input::text:
            go_on = decode_text(settings, file, path, tally);
            break;
        case Input::binary:
            go_on = decode_binary(settings, file, path, tally);
            break;
        case Input::hex:
            go_on = decode_hex(settings, file, path, tally);
            break;
        }
        if (!is_stdin) {
            std::fclose(file);  // NOLINT(cppcoreguidelines-owning-memory)
        }
        if (!go_on) {
            break;
        }
    }
    end_progress();
    const bool invalid_fails = tally.invalid && settings.invalid == Invalid::fail;
    return finish_output(tally.trouble ? status_trouble : (invalid_fails ? 1 : 0));
}

}  // namespace nelfp
