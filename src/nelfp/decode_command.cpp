// nelfp decode [OPTION]... [FILE]...: the command line; decode_input.cpp
// reads the inputs.
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.hpp"
#include "commands.hpp"
#include "decode.hpp"
#include "input.hpp"
#include "options.hpp"
#include "output.hpp"
#include "pipeline.hpp"
#include "progress.hpp"
#include "rendering/record_csv.hpp"

namespace nelfp {
namespace {

// Printed whole by answer_shared_options for --help. The rules it states are enforced in several
// places: which options need --binary or --hex, and the exit statuses, in decode_command; the
// least stride in its call of parse_number. They have to be changed together.
constexpr std::string_view decode_usage =
    "Usage: nelfp decode [OPTION]... [FILE]...\n"
    "Decode the records of each FILE in turn, or of standard input when there is\n"
    "no FILE or FILE is -, and write one line for each.\n"
    "\n"
    "A text record is a line of three hex bytes of one or two digits (7D 00 2D,\n"
    "7D 0 2D, 7D,00,2D, 0x7D 0x00 0x2D) or six hex digits (7D002D, 0x7D002D), up\n"
    "to 4096 bytes; blank lines and # comments are skipped.\n"
    "\n"
    "Input:\n"
    "  -b, --binary         packed records, three bytes each (see --order)\n"
    "  -x, --hex            a hex dump, records running across its lines: the\n"
    "                       output of xxd, xxd -p, od -tx1 (od -An -tx1 -v\n"
    "                       without offsets) or hexdump -C, or hex pairs with #\n"
    "                       notes; the dump's offsets are the records' offsets\n"
    "      --offsets=RADIX  the radix of the dump's offsets, when they do not\n"
    "                       show it: o, d or x, as od -A names them\n"
    "      --order=ORDER    the bytes of a record as stored: chl (control, high,\n"
    "                       low: the default), clh, hlc, lhc, hcl or lch\n"
    "      --skip=N         skip N bytes at the start of each file or dump\n"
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
    "--order, --skip and --stride are for --binary and --hex input. Messages name\n"
    "a line as FILE:LINE: and say byte offsets in words (at offset 18).\n"
    "\n"
    "Exit status: 0 when every record was valid, 1 when one was not, 2 for\n"
    "trouble. Trouble in a FILE (a malformed record, a partial record at its\n"
    "end, a line too long, a read error) ends that FILE, after its records\n"
    "before it; the next FILE is read. A failed write ends the run.\n";

}  // namespace

// Gathers the options, checks those that depend on each other, then opens each input in turn and
// hands it to decode_input, which fills blocks that the pipeline decodes through decode_block.
// Nothing is opened until the whole command line has been accepted.
int decode_command(int argc, char** argv) {
    // These options have no short form, so their codes start above the shared ones, where they
    // cannot meet a letter's code.
    enum : int {
        csv_option = first_command_option,
        json_option,
        order_option,
        skip_option,
        stride_option,
        count_option,
        invalid_option,
        offsets_option
    };
    // Must end in an all-null entry, where the searches through the table stop. The entries with a
    // letter share their code with the short option, so both spellings reach the same case.
    static constexpr std::array<option, 18> long_options = {{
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
        {"offsets", required_argument, nullptr, offsets_option},
        {"threads", required_argument, nullptr, 'j'},
        {"line-buffered", no_argument, nullptr, line_buffered_option},
        {"progress", no_argument, nullptr, progress_option},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, version_option},
        {nullptr, 0, nullptr, 0},
    }};
    DecodeSettings settings;
    SharedOptions shared;
    std::vector<const char*> files;
    std::string_view input;   // --binary or --hex
    std::string_view output;  // --csv or --json
    // Remembers that a layout option was given at all, which the settings cannot show: --skip=0
    // may leave them just as they were. The check waits until parsing is over because --binary may
    // come after --skip.
    bool layout_given = false;
    bool radix_given = false;
    // The leading "+:" leaves operands to parse_command_line and tells a missing argument from an
    // unknown option. Neither negative numbers nor other dash words are operands here, so a file
    // whose name starts with "-" has to follow "--" or be given with a path.
    const CommandLine command_line{argc, argv, "+:bxf:j:h", long_options.data(), false, false};
    const bool parsed = parse_command_line(
        command_line, shared,
        [&](int code, const char* argument) {
            switch (code) {
            case 'b':
                // choose allows --binary twice but refuses it beside --hex, so the input kind does
                // not depend on which came last.
                settings.input = Input::binary;
                return choose("decode", "--binary", input);
            case 'x':
                settings.input = Input::hex;
                return choose("decode", "--hex", input);
            case 'f':
                return parse_text_format("decode", argument, settings.output.format);
            case csv_option:
                settings.output.form = OutputForm::csv;
                return choose("decode", "--csv", output);
            case json_option:
                settings.output.form = OutputForm::json;
                return choose("decode", "--json", output);
            case order_option:
                layout_given = true;
                return parse_byte_order("decode", argument, settings.layout.order);
            case skip_option:
                layout_given = true;
                return parse_number("decode", "--skip", argument, 0, settings.layout.skip);
            case stride_option:
                layout_given = true;
                // The least stride is 3, the size of a record, so that one record never starts
                // inside another. A stride of 4 leaves one byte unused between records.
                return parse_number("decode", "--stride", argument, 3, settings.layout.stride);
            case count_option:
                // Leaves layout_given alone, since --count also applies to text input, unlike the
                // other members of the layout.
                return parse_number("decode", "--count", argument, 0, settings.layout.count);
            case invalid_option:
                return parse_invalid_records("decode", argument, settings.invalid);
            case offsets_option:
                radix_given = true;
                return parse_offset_radix("decode", argument, settings.radix);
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
    // Text records are found by their lines, so a byte order, skip or stride would have nothing to
    // act on; refusing them beats ignoring them silently.
    if (layout_given && settings.input == Input::text) {
        usage_error("decode", {"--order, --skip and --stride need --binary or --hex"});
        return status_trouble;
    }
    // Packed records and text lines carry no printed offsets, so a radix has a use for a dump
    // alone.
    if (radix_given && settings.input != Input::hex) {
        usage_error("decode", {"--offsets needs --hex"});
        return status_trouble;
    }
    if (files.empty()) {
        files.push_back("-");
    }

    // Takes a copy of the settings, so later changes to the local ones would not reach the
    // decoding threads. The list of files is filled before the pipeline is built, because those
    // threads read it through a reference.
    DecodeRun run{settings, {}};
    run.files.reserve(files.size());
    for (const char* path : files) {
        // Each input gets its own copy of the output settings, because name_file puts that input's
        // name into it. The shown() form beside it is the one used in messages.
        NamedInput named{settings.output, shown(path, 4096)};
        name_file(named.output, path);
        run.files.push_back(std::move(named));
    }
    PipelineSettings pipeline_settings = shared_pipeline_settings(shared);
    // For text the count becomes the pipeline's limit on records in each file; for --binary and
    // --hex that setting stays at its default and the count travels in the run's layout. With
    // --count=2 and three files, up to two records of each are decoded, six in all.
    if (settings.input == Input::text) {
        pipeline_settings.records_per_file = settings.layout.count;
    }
    // Built after run, which its function refers to, and so destroyed before it.
    Pipeline pipeline(pipeline_settings,
                      [&run](const Block& block, BlockResult& result) { decode_block(run, block, result); });
    // The pipeline exists by now but has been given no block, so the header still comes before the
    // first row.
    if (settings.output.form == OutputForm::csv) {
        write_out(neldec_rendering::record_csv_header);
    }
    start_progress(shared.progress, files);
    // Goes on to the next file after trouble in one, and ends early once the pipeline has stopped.
    for (std::size_t file = 0; file < files.size() && !pipeline.stopped(); ++file) {
        InputFile opened;
        if (!open_input(files[file], opened)) {
            // The note needs the file's index in its block, which decode_input would otherwise
            // deal with.
            pipeline.block().file = file;
            pipeline.submit_note({run.files[file].shown, ": ", std::strerror(errno)}, met_trouble,
                                 stop_of(neldec_records::Trouble::unopened));
            continue;
        }
        // Returns nothing to test: trouble in the input is reported from within and reaches this
        // function through the pipeline's flags.
        decode_input(run, pipeline, opened, file);
        close_input(opened);
    }
    // Has to come before flags(), since blocks still being decoded may yet set met_invalid or
    // met_trouble.
    pipeline.drain();
    end_progress();
    const unsigned met = pipeline.flags();
    // An invalid record counts against the run under --invalid=fail alone; with mark or skip the
    // same flag leaves the status at 0.
    const bool invalid_fails = (met & met_invalid) != 0 && settings.invalid == neldec_records::InvalidRecords::fail;
    // Trouble is tested first, so a run with both an invalid record and an unreadable file ends
    // with status_trouble.
    return finish_output((met & met_trouble) != 0 ? status_trouble : (invalid_fails ? 1 : 0));
}

}  // namespace nelfp
