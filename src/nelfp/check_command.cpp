// nelfp check [--round=MODE] [--canonical] [FILE]...: tables of setpoints.
#include <neldec/hex_text.hpp>
#include <neldec/number_text.hpp>
#include <neldec/three_byte_encoding.hpp>
#include <neldec/three_byte_value.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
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
#include "records/record_line.hpp"
#include "rendering/command_rows.hpp"
#include "rendering/hex.hpp"

namespace nelfp {
namespace {

// Printed whole by answer_shared_options for --help. It repeats facts kept elsewhere: the result
// names under --csv are the strings check_line picks, the line limit is enforced through
// longest_line, and the exit statuses are worked out at the end of check_command. A change to one
// of those needs the same change here.
constexpr std::string_view check_usage =
    "Usage: nelfp check [OPTION]... [FILE]...\n"
    "Check tables of setpoints: lines of a decimal number and the three bytes\n"
    "that are to hold it (0.045 7D 00 2D, 0.045,7D,00,2D, 0.045 7D002D), from\n"
    "each FILE, or standard input when there is no FILE or FILE is -. Blank\n"
    "lines and # comments are skipped; a line has at most 4096 bytes.\n"
    "\n"
    "A line fails when its bytes do not decode to the value the number rounds\n"
    "to. Each failing line is written to standard output as FILE:LINE: with the\n"
    "number, what the bytes decode to and the number's encoding.\n"
    "\n"
    "  -r, --round=MODE     nearest (the default), down, up or toward-zero\n"
    "      --canonical      also fail bytes that are not the canonical encoding\n"
    "      --csv            a CSV row for every line checked: file,line,number,\n"
    "                       control,high,low,value,expected,encoding,result\n"
    "                       (pass, wrong_value, invalid, out_of_range or\n"
    "                       not_canonical)\n"
    "      --json           a JSON object a line for every line checked: file,\n"
    "                       line, number, bytes, valid, value, expected,\n"
    "                       encoding, result\n"
    "  -j, --threads=N      check on N threads; 0, the default, for one a\n"
    "                       processor this process may use, up to 16\n"
    "      --line-buffered  write each line out at once, as on a terminal\n"
    "      --progress       show the progress on standard error\n"
    "  -h, --help           show this help\n"
    "      --version        show the version\n"
    "\n"
    "Exit status: 0 when every line passed, 1 when one failed, 2 for trouble:\n"
    "bad usage, an unreadable file, a line that is not a number and three bytes,\n"
    "or a failed write. Trouble in a FILE ends that FILE, after the lines before\n"
    "it; the next FILE is read. A failed write ends the run.\n";

using neldec_records::Trouble;

// plain writes failing lines alone; csv and json write a row for each line checked, passes
// included.
enum class Form { plain, csv, json };

// Filled while the options are parsed and then held by reference in the pipeline's block function,
// so it must not change once the pipeline exists.
struct Settings {
    neldec::Rounding rounding = neldec::Rounding::nearest;
    bool canonical = false;
    Form form = Form::plain;
};

// What the blocks of a run meet, beside met_trouble.
enum : unsigned {
    // Kept apart from met_trouble because both can be set in one run, and trouble then decides the
    // exit status.
    met_failure = 1U << 0U,  // a line that failed its check
};

// An input: its name as given, for CSV and JSON, and as shown().
struct Named {
    // A view of the argument's own text, or of the literal "-", both of which last for the whole
    // run.
    std::string_view path;
    std::string shown;
};

// Adds one line to the block's own buffer instead of writing it out, since blocks may be checked
// on several threads. The parts are copied before it returns, so callers may pass views of
// temporaries.
void report(BlockResult& out, std::string_view where, std::initializer_list<std::string_view> parts) {
    out.out.append(where);
    for (const std::string_view part : parts) {
        out.out.append(part);
    }
    out.out.append('\n');
}

// A CSV row or a JSON line for a line checked.
void write_row(const Settings& settings, const neldec_rendering::CheckRow& row, BlockResult& out) {
    // Expects csv or json: a plain form would come out as JSON, which is why check_line tests the
    // form before it calls this.
    append_row(out.out,
               settings.form == Form::csv ? neldec_rendering::append_check_csv : neldec_rendering::append_check_json,
               row);
}

// Checks line `number` of `file`; false at a line that is no setpoint,
// which ends the file.
bool check_line(const Settings& settings, const Named& file, std::uint64_t number, std::string_view line,
                BlockResult& out) {
    // The comment goes first, so a line holding nothing else counts as empty: it passes, adds no
    // record and gets no row. Its line number is still used up, because numbers come from the
    // caller.
    line = without_comment(line);
    if (line.empty()) {
        return true;
    }
    // Counted before the line is parsed, so a malformed line is in the count too.
    ++out.records;
    const std::string where = file.shown + ":" + std::to_string(number) + ": ";
    // The number is read from the front of the line and read.ptr tells where it stopped; whatever
    // follows must be the bytes. The rounding mode matters here because it decides which encoding
    // the line is held against.
    const neldec::EncodeCharsResult read =
        neldec::encode_from_chars(line.data(), line.data() + line.size(), settings.rounding);
    // The number as typed, not as rounded, which is what rows and reports show.
    const std::string_view number_text(line.data(), static_cast<std::size_t>(read.ptr - line.data()));
    std::string_view rest = line.substr(number_text.size());
    // Drops one ',', ';' or ':' after the number, with the blanks before it. In "0.045 , 7D 00 2D"
    // the rest is " , 7D 00 2D", the separator is at 1, and two characters go. A second separator
    // stays and is left to read_line_bytes.
    const std::size_t separator = rest.find_first_not_of(" \t");
    if (separator != std::string_view::npos && separator < rest.size() &&
        (rest[separator] == ',' || rest[separator] == ';' || rest[separator] == ':')) {
        rest.remove_prefix(separator + 1);
    }
    const auto bytes = neldec_records::read_line_bytes(rest);
    // Something must divide the number from the bytes: a removed separator, seen by the rest being
    // shorter, or a leading blank. "0.045,7D002D" has 12 characters, 5 of them the number, and a
    // rest of 6 instead of 7, so it is parted. "0.045AA002D" leaves all 6 and no blank, so it is
    // refused even though AA002D reads as three bytes.
    const bool parted =
        rest.size() != line.size() - number_text.size() || rest.starts_with(' ') || rest.starts_with('\t');
    // An out-of-range number is not malformed: the line still holds a number and three bytes, so
    // it goes on and becomes a failed check.
    if (read.ec == std::errc::invalid_argument || !bytes || !parted) {
        add_note(out, {where, "'", shown(line), "': expected a number and three hex bytes (0.045 7D 00 2D)"});
        out.flags |= met_trouble;
        // The stop and the false returned below end this file; reports already in the block's
        // buffer stay there.
        out.stop = stop_of(Trouble::malformed_record);
        return false;
    }
    const neldec::DecodeResult got = neldec::decode(*bytes);
    const bool in_range = read.ec != std::errc::result_out_of_range;
    const neldec::EncodeResult want = read.result;
    // The first reason that applies is the result, so the order matters. A number out of range has
    // no expected encoding to compare with, and invalid bytes have no value, so both are settled
    // before the values are compared. Bytes are compared last and just under --canonical: other
    // bytes with the right value pass without it.
    const std::string_view result = !in_range                                       ? "out_of_range"
                                    : !got.valid                                    ? "invalid"
                                    : got.value != want.value                       ? "wrong_value"
                                    : settings.canonical && *bytes != want.encoding ? "not_canonical"
                                                                                    : "pass";
    // Compares the text of the result, so each name but "pass" marks the run as failed, in all
    // three forms.
    out.flags |= result != "pass" ? met_failure : 0U;
    if (settings.form != Form::plain) {
        // The expected value is left empty for a number out of range, so that the row does not
        // show an encoding that was never found. Returning here also keeps the plain reports below
        // out of CSV and JSON output.
        write_row(settings,
                  {file.path, number, number_text, *bytes, got, in_range ? std::optional(want) : std::nullopt, result},
                  out);
        return true;
    }
    const std::string shown_number = shown(number_text);
    const std::string given = neldec_rendering::hex_text(*bytes, " ");
    // Has meaning just for a number in range; the out_of_range report leaves it out.
    const std::string right = neldec_rendering::hex_text(want.encoding, " ");
    // A passing line matches no branch and prints nothing. A new result name needs its own branch
    // here, or the run would fail without saying which line did.
    if (result == "out_of_range") {
        // Out of range was decided before validity, so the bytes may be invalid here and got.value
        // is used only after got.valid is tested. The temporary behind view() lives until report
        // returns.
        report(
            out, where,
            {shown_number, ": out of range under --round=", neldec::name_of(settings.rounding), "; the bytes ", given,
             " decode to ", got.valid ? neldec::shortest_text(got.value).view() : std::string_view("invalid")});
    } else if (result == "invalid") {
        report(out, where, {shown_number, ": ", given, " is invalid; ", shown_number, " encodes as ", right});
    } else if (result == "wrong_value") {
        // Invalid bytes were sorted out earlier, so both values can be printed.
        report(out, where,
               {shown_number, ": ", given, " decodes to ", neldec::shortest_text(got.value).view(), ", not ",
                neldec::shortest_text(want.value).view(), "; ", shown_number, " encodes as ", right});
    } else if (result == "not_canonical") {
        report(out, where,
               {shown_number, ": ", given, " decodes to ", neldec::shortest_text(got.value).view(),
                ", but its canonical encoding is ", right});
    }
    // A failed check still returns true, so the lines after it are checked; only a malformed line
    // returns false.
    return true;
}

// Checks each line of a block of input.
void check_block(const Settings& settings, const std::vector<Named>& files, const Block& block, BlockResult& out) {
    // block.file is an index into the names, which are in the order of the operands.
    const Named& file = files[block.file];
    // Runs check_line over the block's lines, passing on its false to end the walk at a malformed
    // line.
    const BlockLinesEnd end =
        block_lines(block, longest_line, [&](std::uint64_t number, std::uint64_t, std::string_view line) {
            return check_line(settings, file, number, line, out);
        });
    // A line too long ends the file as a malformed one does, with no row for it. check_command
    // gives the same message when the reader meets such a line while filling blocks.
    if (end.end == InputEnd::too_long) {
        add_note(out, {file.shown, ":", std::to_string(end.line), ": ", neldec_records::line_too_long_text()});
        out.flags |= met_trouble;
        out.stop = stop_of(Trouble::line_too_long);
    }
}

}  // namespace

// Parses the options, then reads the inputs on the calling thread while the pipeline runs
// check_block on what was read. The exit status comes from the flags gathered over all blocks.
int check_command(int argc, char** argv) {
    // Starting at first_command_option keeps these codes clear of the shared ones and of the short
    // options' characters.
    enum : int { canonical_option = first_command_option, csv_option, json_option };
    // The all-null entry must stay last: getopt_long and option_problem both walk the table until
    // they meet it.
    static constexpr std::array<option, 10> long_options = {{
        {"round", required_argument, nullptr, 'r'},
        {"canonical", no_argument, nullptr, canonical_option},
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
    std::vector<const char*> files;
    std::string_view form;
    // In the short options, "+" stops getopt_long at an operand, which parse_command_line collects
    // itself, and the ":" after it makes a missing argument come back as ':' instead of '?'.
    const CommandLine command_line{argc, argv, "+:r:j:h", long_options.data(), false, false};
    const bool parsed = parse_command_line(
        command_line, shared,
        [&](int code, const char* argument) {
            switch (code) {
            case 'r':
                return parse_rounding("check", argument, settings.rounding);
            case canonical_option:
                settings.canonical = true;
                return true;
            case csv_option:
                // Set before choose may refuse it, which does no harm: a refusal ends the command
                // before the form is used.
                settings.form = Form::csv;
                return choose("check", "--csv", form);
            case json_option:
                settings.form = Form::json;
                return choose("check", "--json", form);
            default:
                return true;
            }
        },
        files);
    if (!parsed) {
        return status_trouble;
    }
    if (const std::optional<int> answered = answer_shared_options(shared, check_usage)) {
        return *answered;
    }
    if (files.empty()) {
        files.push_back("-");
    }
    // Written before any block exists, so the header comes ahead of the rows, and it appears even
    // when no input can be opened.
    if (settings.form == Form::csv) {
        write_out(neldec_rendering::check_csv_header);
    }
    // Completed before the pipeline starts, since its threads read this vector by reference; index
    // i here is files[i].
    std::vector<Named> named(files.size());
    std::transform(files.begin(), files.end(), named.begin(), [](const char* path) {
        return Named{path, shown(path, 4096)};
    });
    // Declared after settings and named, which its function refers to, so it is destroyed before
    // them.
    Pipeline pipeline(shared_pipeline_settings(shared),
                      [&](const Block& block, BlockResult& result) { check_block(settings, named, block, result); });
    start_progress(shared.progress, files);
    // Trouble in one file lets the loop go on to the next; a stopped pipeline, as after a failed
    // write, ends it.
    for (std::size_t file = 0; file < files.size() && !pipeline.stopped(); ++file) {
        const std::string& name = named[file].shown;
        InputFile input;
        if (!open_input(files[file], input)) {
            // No lines are read for this file, so its index is put in the block by hand before the
            // note is submitted.
            pipeline.block().file = file;
            pipeline.submit_note({name, ": ", std::strerror(errno)}, met_trouble, stop_of(Trouble::unopened));
            continue;
        }
        // A line's report holds the file's name, and its CSV row or JSON line the name and the line.
        const InputResult lines = read_line_blocks(
            input, pipeline, file, block_records(2 * name.size() + 2 * longest_line + 512), longest_line);
        if (lines.end == InputEnd::too_long) {
            pipeline.submit_note({name, ":", std::to_string(lines.line), ": ", neldec_records::line_too_long_text()},
                                 met_trouble, stop_of(Trouble::line_too_long));
        } else if (lines.end == InputEnd::read_error) {
            pipeline.submit_note({name, ": read error: ", std::strerror(lines.error)}, met_trouble,
                                 stop_of(Trouble::read_error));
        }
        close_input(input);
    }
    // Waits for the blocks still in work; flags read earlier could miss a failure in the last of
    // them.
    pipeline.drain();
    end_progress();
    const unsigned met = pipeline.flags();
    // Trouble outranks failure: a run with one wrong value and one unopened file ends with
    // status_trouble, not 1.
    return finish_output((met & met_trouble) != 0 ? status_trouble : ((met & met_failure) != 0 ? 1 : 0));
}

}  // namespace nelfp
