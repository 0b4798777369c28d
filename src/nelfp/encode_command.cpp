// nelfp encode [--round=MODE] [--all] [--verbose] [NUMBER]...
#include <neldec/number_text.hpp>
#include <neldec/three_byte_encoding.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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
#include "rendering/command_rows.hpp"

namespace nelfp {
namespace {

// Turns decimal numbers into their three-byte encodings and prints them as plain lines, CSV or
// JSON. encode_command fills one Settings from the options, which the code after it only reads,
// then walks the NUMBERs in order. An argument is encoded on the calling thread into the
// pipeline's result, while - has standard input cut into blocks of lines that encode_block takes
// from the pipeline. Both ways meet in encode, which puts text, notes and flags into a
// BlockResult. The flags decide the exit status, so they are read only after the pipeline is
// drained.
constexpr std::string_view encode_usage =
    "Usage: nelfp encode [OPTION]... [NUMBER]...\n"
    "Print the three bytes that encode each decimal NUMBER, as neldec takes them\n"
    "(7D 00 2D), one line for each, and invalid for a number that cannot be\n"
    "encoded. With no NUMBER, or for -, read one number a line from standard\n"
    "input, up to 4096 bytes a line; blanks around a number, blank lines and #\n"
    "comments are skipped. A NUMBER may start with - (nelfp encode -0.5).\n"
    "\n"
    "  -r, --round=MODE     nearest (the default), down, up or toward-zero\n"
    "  -a, --all            every encoding of the chosen value, canonical first\n"
    "  -v, --verbose        add the value's exact digits and its difference from\n"
    "                       NUMBER\n"
    "      --csv            CSV rows: line,number,status,control,high,low,value\n"
    "                       (and exact,difference with --verbose)\n"
    "      --json           a JSON object a line: line, number, status, bytes,\n"
    "                       value (and exact, difference with --verbose)\n"
    "  -j, --threads=N      encode standard input on N threads; 0, the default,\n"
    "                       for one a processor this process may use, up to 16\n"
    "      --line-buffered  write each line out at once, as on a terminal\n"
    "      --progress       show the progress on standard error\n"
    "  -h, --help           show this help\n"
    "      --version        show the version\n"
    "\n"
    "Why a number cannot be encoded, and a nonzero NUMBER that encodes as 0,\n"
    "are reported on standard error.\n"
    "\n"
    "Exit status: 0 when every number was encoded, 1 when one could not be,\n"
    "2 for bad usage, unreadable input or a line too long (which end the\n"
    "input, the numbers after it still encoded), or a failed write.\n";

using neldec_records::Trouble;

enum class Form { plain, csv, json };

struct Settings {
    neldec::Rounding rounding = neldec::Rounding::nearest;
    bool all = false;
    bool verbose = false;
    Form form = Form::plain;
};

// What the blocks of a run meet, beside met_trouble.
enum : unsigned {
    // Shares one flags word with met_trouble, so the two bits must stay distinct: encode_command
    // tests them apart for the exit status.
    met_failure = 1U << 0U,  // a number that could not be encoded
};

// Whether a number in encode()'s grammar has a nonzero digit before its
// exponent.
bool is_nonzero(std::string_view number) {
    // The exponent's digits must not count: 0e5 is cut to 0 and is zero, while 1e-99 is cut to 1
    // and is not. Without an exponent the whole number is kept.
    const std::string_view digits = number.substr(0, number.find_first_of("eE"));
    return digits.find_first_of("123456789") != std::string_view::npos;
}

// The value's exact digits and its difference from the number, exactly.
std::pair<std::string, std::string> details_of(float value, std::string_view number) {
    // Called only for a number that was encoded, since a failure has no value to compare with.
    const neldec::NumberText exact = neldec::exact_text(value);
    // Room for every digit of a number written out plainly.
    std::string difference(number.size() + 256, '\0');
    const neldec::DifferenceResult written =
        neldec::write_difference(difference.data(), difference.data() + difference.size(), value, number);
    // The string was made longer than needed, so it is cut back to the end that write_difference
    // returns.
    difference.resize(static_cast<std::size_t>(written.ptr - difference.data()));
    return {std::string(exact.view()), difference};
}

// Writes a CSV row or a JSON line for each encoding, or one for a failure.
void write_rows(const Settings& settings, std::uint64_t line, std::string_view number,
                const neldec::EncodeResult& result, std::span<const neldec::Encoding> encodings,
                const std::pair<std::string, std::string>& details, BlockResult& out) {
    // One row serves every encoding of the number: the loop below changes only its encoding field.
    neldec_rendering::EncodeRow fields{line,         number,           result.status, result.encoding,
                                       result.value, settings.verbose, details.first, details.second};
    const auto render =
        settings.form == Form::csv ? neldec_rendering::append_encode_csv : neldec_rendering::append_encode_json;
    // A failure still gets one row, which carries its status. It returns here because the
    // encodings hold nothing meaningful for it.
    if (result.status != neldec::EncodeStatus::ok) {
        append_row(out.out, render, fields);
        return;
    }
    for (const neldec::Encoding e : encodings) {
        fields.encoding = e;
        append_row(out.out, render, fields);
    }
}

// Writes the line or lines for one number into `out`; a number that cannot
// be encoded is a failure. `line` is its line on standard input, 0 for an
// argument; the number is read as a line is: blanks around it and a #
// comment left out.
void encode(const Settings& settings, std::string_view given, std::uint64_t line, BlockResult& out) {
    // Counts the number before it is judged, so one that fails is a record too.
    ++out.records;
    const std::string_view number = without_comment(given);
    const std::string where = line == 0 ? std::string() : "-:" + std::to_string(line) + ": ";
    const neldec::EncodeResult result = neldec::encode(number, settings.rounding);
    const bool ok = result.status == neldec::EncodeStatus::ok;
    if (!ok) {
        add_note(out,
                 {where, "'", shown(number),
                  result.status == neldec::EncodeStatus::not_a_number ? "': not a decimal number" : "': out of range"});
        out.flags |= met_failure;
    } else if (result.value == 0 && is_nonzero(number)) {
        // Only a note: no flag is set, so the number counts as encoded and the exit status does
        // not change.
        add_note(out, {where, "'", shown(number), "': not zero, but encodes as 0"});
    }
    const std::pair<std::string, std::string> details =
        settings.verbose && ok ? details_of(result.value, number) : std::pair<std::string, std::string>{};
    std::array<neldec::Encoding, neldec::max_encodings> encodings{};
    // The count stays 1 for a failed number even with --all, but neither form of output below
    // reads that one element.
    const std::size_t count = settings.all && ok ? neldec::encodings_of(result.value, encodings) : 1;
    if (!settings.all) {
        encodings[0] = result.encoding;
    }
    // Held to the array's size, so the span cannot reach past it whatever count came back.
    const std::span<const neldec::Encoding> chosen(encodings.data(), std::min(count, encodings.size()));
    if (settings.form != Form::plain) {
        write_rows(settings, line, number, result, chosen, details, out);
        return;
    }
    // A failed number keeps its place in the output with a line of its own; the reason went into
    // the note above.
    if (!ok) {
        out.out.append("invalid\n");
        return;
    }
    for (const neldec::Encoding e : chosen) {
        write_encoding(out.out, e);
        if (settings.verbose) {
            out.out.append("  ");
            out.out.append(details.first);
            out.out.append("  ");
            out.out.append(details.second);
        }
        out.out.append('\n');
    }
}

// The most one line of input writes: a row for each encoding, with the
// details, and the number itself in CSV and JSON.
std::size_t line_room(const Settings& settings) {
    // The 4 is the two separators of two spaces in a plain line. The last two terms cover the
    // difference, whose buffer in details_of is the number's length plus 256.
    const std::size_t details = settings.verbose ? 4 + neldec::max_text_length + 2 * longest_line + 256 : 0;
    // With a longest line of 4096 bytes and neither --all nor --verbose, this is 2 * 4096 + 256 =
    // 8448 bytes a line. encode_lines sizes its blocks by it, so a longer row format needs a
    // larger figure here.
    return (settings.all ? neldec::max_encodings : 1) * (2 * longest_line + 256 + details);
}

// Encodes the number on each line of a block of standard input.
void encode_block(const Settings& settings, const Block& block, BlockResult& out) {
    const BlockLinesEnd end =
        block_lines(block, longest_line, [&](std::uint64_t number, std::uint64_t, std::string_view line) {
            // A blank or comment-only line would otherwise reach encode as an empty number and be
            // treated as one.
            if (!without_comment(line).empty()) {
                encode(settings, line, number, out);
            }
            // Goes on after a number that cannot be encoded, since that is a failure and not
            // trouble.
            return true;
        });
    // The lines before the long one are already encoded into out. encode_lines reports a long line
    // met while reading in the same words and with the same stop.
    if (end.end == InputEnd::too_long) {
        add_note(out, {"-:", std::to_string(end.line), ": ", neldec_records::line_too_long_text()});
        out.flags |= met_trouble;
        out.stop = stop_of(Trouble::line_too_long);
    }
}

// One number a line of standard input, as input number `file`; trouble in
// it ends it, as the record policy says.
void encode_lines(const Settings& settings, Pipeline& pipeline, std::size_t file) {
    InputFile input;
    // Set before the input is opened, so that the note for a failed open is submitted with this
    // input's number on the block.
    pipeline.block().file = file;
    if (!open_input("-", input)) {
        pipeline.submit_note({"-: ", std::strerror(errno)}, met_trouble, stop_of(Trouble::unopened));
        return;
    }
    const InputResult lines = read_line_blocks(input, pipeline, file, block_records(line_room(settings)), longest_line);
    if (lines.end == InputEnd::too_long) {
        pipeline.submit_note({"-:", std::to_string(lines.line), ": ", neldec_records::line_too_long_text()},
                             met_trouble, stop_of(Trouble::line_too_long));
    } else if (lines.end == InputEnd::read_error) {
        pipeline.submit_note({"-: read error: ", std::strerror(lines.error)}, met_trouble,
                             stop_of(Trouble::read_error));
    }
}

}  // namespace

int encode_command(int argc, char** argv) {
    // Options without a letter need codes of their own for the switch below, counted up from
    // first_command_option.
    enum : int { csv_option = first_command_option, json_option };
    // The size counts the ten options and the all-null entry that getopt_long needs to find the
    // end, so a new option must raise it.
    static constexpr std::array<option, 11> long_options = {{
        {"round", required_argument, nullptr, 'r'},
        {"all", no_argument, nullptr, 'a'},
        {"verbose", no_argument, nullptr, 'v'},
        {"threads", required_argument, nullptr, 'j'},
        {"line-buffered", no_argument, nullptr, line_buffered_option},
        {"csv", no_argument, nullptr, csv_option},
        {"json", no_argument, nullptr, json_option},
        {"progress", no_argument, nullptr, progress_option},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, version_option},
        {nullptr, 0, nullptr, 0},
    }};
    Settings settings;
    SharedOptions shared;
    std::vector<const char*> numbers;
    std::string_view form;
    // In getopt_long's terms, the + ends the options at the first operand, and the : after it has
    // a missing argument returned as ':' instead of reported.
    const CommandLine command_line{argc, argv, "+:r:avj:h", long_options.data(), true, false};
    const bool parsed = parse_command_line(
        command_line, shared,
        [&](int code, const char* argument) {
            switch (code) {
            case 'r':
                return parse_rounding("encode", argument, settings.rounding);
            case 'a':
                settings.all = true;
                return true;
            case 'v':
                settings.verbose = true;
                return true;
            case csv_option:
                settings.form = Form::csv;
                // Both form options pass the same variable, so it carries the choice from one to
                // the other.
                return choose("encode", "--csv", form);
            case json_option:
                settings.form = Form::json;
                return choose("encode", "--json", form);
            default:
                return true;
            }
        },
        numbers);
    if (!parsed) {
        return status_trouble;
    }
    // Comes before any output or reading, so --help and --version print no CSV header and wait for
    // no input.
    if (const std::optional<int> answered = answer_shared_options(shared, encode_usage)) {
        return *answered;
    }
    if (numbers.empty()) {
        numbers.push_back("-");
    }
    // Written once, before the pipeline exists, so it stands ahead of the rows of every input.
    if (settings.form == Form::csv) {
        write_out(settings.verbose ? neldec_rendering::encode_verbose_csv_header : neldec_rendering::encode_csv_header);
    }
    const bool reads_input =
        std::any_of(numbers.begin(), numbers.end(), [](const char* number) { return std::strcmp(number, "-") == 0; });
    // Only standard input is named for the progress; arguments alone give an empty list.
    start_progress(shared.progress, reads_input ? std::vector<const char*>{"-"} : std::vector<const char*>{});
    // The function holds settings by reference and may run on other threads, so settings must be
    // declared before the pipeline, to outlive it, and stay unchanged from here on.
    Pipeline pipeline(shared_pipeline_settings(shared),
                      [&settings](const Block& block, BlockResult& result) { encode_block(settings, block, result); });
    for (std::size_t i = 0; i < numbers.size() && !pipeline.stopped(); ++i) {
        if (std::strcmp(numbers[i], "-") == 0) {
            encode_lines(settings, pipeline, i);
        } else {
            // An argument skips the block of lines: its result is filled here and submitted in its
            // turn among the blocks of standard input.
            pipeline.block().file = i;
            encode(settings, numbers[i], 0, pipeline.result());
            pipeline.submit_result();
        }
    }
    // Blocks still being encoded can add flags, so the drain has to come before flags() is read.
    pipeline.drain();
    end_progress();
    const unsigned met = pipeline.flags();
    // Trouble outranks failure: a run that met both ends with status_trouble, one with only failed
    // numbers with 1, and one with neither with 0.
    return finish_output((met & met_trouble) != 0 ? status_trouble : (met & met_failure) != 0 ? 1 : 0);
}

}  // namespace nelfp
