// nelfp check [--round=MODE] [--canonical] [FILE]...: tables of setpoints.
#include <neldec/hex_text.hpp>
#include <neldec/number_text.hpp>
#include <neldec/three_byte_encoding.hpp>
#include <neldec/three_byte_value.hpp>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.hpp"
#include "commands.hpp"
#include "options.hpp"
#include "output.hpp"
#include "progress.hpp"
#include "record_reader.hpp"
#include "records/record_line.hpp"
#include "rendering/command_rows.hpp"
#include "rendering/hex.hpp"

namespace nelfp {
namespace {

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
    "  -r, --round=MODE  nearest (the default), down, up or toward-zero\n"
    "      --canonical   also fail bytes that are not the canonical encoding\n"
    "      --csv         a CSV row for every line checked: file,line,number,control,\n"
    "                    high,low,value,expected,encoding,result (pass,\n"
    "                    wrong_value, invalid, out_of_range or not_canonical)\n"
    "      --json        a JSON object a line for every line checked: file, line,\n"
    "                    number, bytes, valid, value, expected, encoding, result\n"
    "      --progress    show the progress on standard error\n"
    "  -h, --help        show this help\n"
    "      --version     show the version\n"
    "\n"
    "Exit status: 0 when every line passed, 1 when one failed, 2 for trouble:\n"
    "bad usage, an unreadable file, a line that is not a number and three bytes,\n"
    "or a failed write.\n";

enum class Form { plain, csv, json };

struct Settings {
    neldec::Rounding rounding = neldec::Rounding::nearest;
    bool canonical = false;
    Form form = Form::plain;
};

struct Tally {
    bool failed = false;
    bool trouble = false;
};

void report(std::string_view where, std::initializer_list<std::string_view> parts) {
    write_out(where);
    for (const std::string_view part : parts) {
        write_out(part);
    }
    write_out('\n');
}

// A CSV row or a JSON line for a line checked.
void write_row(const Settings& settings, const neldec_rendering::CheckRow& row) {
    static std::string text;
    text.clear();
    if (settings.form == Form::csv) {
        neldec_rendering::append_check_csv(text, row);
    } else {
        neldec_rendering::append_check_json(text, row);
    }
    write_out(text);
}

// Checks one line of `file`; `where` is "FILE:LINE: ".
void check_line(const Settings& settings, std::string_view file, std::uint64_t number, std::string_view where,
                std::string_view line, Tally& tally) {
    line = without_comment(line);
    if (line.empty()) {
        return;
    }
    progress_record();
    const neldec::EncodeCharsResult read =
        neldec::encode_from_chars(line.data(), line.data() + line.size(), settings.rounding);
    const std::string_view number_text(line.data(), static_cast<std::size_t>(read.ptr - line.data()));
    std::string_view rest = line.substr(number_text.size());
    const std::size_t separator = rest.find_first_not_of(" \t");
    if (separator != std::string_view::npos && separator < rest.size() &&
        (rest[separator] == ',' || rest[separator] == ';' || rest[separator] == ':')) {
        rest.remove_prefix(separator + 1);
    }
    const auto bytes = neldec_records::read_line_bytes(rest);
    const bool parted =
        rest.size() != line.size() - number_text.size() || rest.starts_with(' ') || rest.starts_with('\t');
    if (read.ec == std::errc::invalid_argument || !bytes || !parted) {
        complain({where, "'", shown(line), "': expected a number and three hex bytes (0.045 7D 00 2D)"});
        tally.trouble = true;
        return;
    }
    const neldec::DecodeResult got = neldec::decode(*bytes);
    const bool in_range = read.ec != std::errc::result_out_of_range;
    const neldec::EncodeResult want = read.result;
    const std::string_view result = !in_range                                       ? "out_of_range"
                                    : !got.valid                                    ? "invalid"
                                    : got.value != want.value                       ? "wrong_value"
                                    : settings.canonical && *bytes != want.encoding ? "not_canonical"
                                                                                    : "pass";
    tally.failed = tally.failed || result != "pass";
    if (settings.form != Form::plain) {
        write_row(settings,
                  {file, number, number_text, *bytes, got, in_range ? std::optional(want) : std::nullopt, result});
        return;
    }
    const std::string shown_number = shown(number_text);
    const std::string given = neldec_rendering::hex_text(*bytes, " ");
    const std::string right = neldec_rendering::hex_text(want.encoding, " ");
    if (result == "out_of_range") {
        report(where, {shown_number, ": out of range under --round=", neldec::name_of(settings.rounding),
                       "; the bytes ", given, " decode to ",
                       got.valid ? neldec::shortest_text(got.value).view() : std::string_view("invalid")});
    } else if (result == "invalid") {
        report(where, {shown_number, ": ", given, " is invalid; ", shown_number, " encodes as ", right});
    } else if (result == "wrong_value") {
        report(where, {shown_number, ": ", given, " decodes to ", neldec::shortest_text(got.value).view(), ", not ",
                       neldec::shortest_text(want.value).view(), "; ", shown_number, " encodes as ", right});
    } else if (result == "not_canonical") {
        report(where, {shown_number, ": ", given, " decodes to ", neldec::shortest_text(got.value).view(),
                       ", but its canonical encoding is ", right});
    }
}

}  // namespace

int check_command(int argc, char** argv) {
    enum : int { canonical_option = first_command_option, csv_option, json_option };
    static constexpr std::array<option, 8> long_options = {{
        {"round", required_argument, nullptr, 'r'},
        {"canonical", no_argument, nullptr, canonical_option},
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
    const CommandLine command_line{argc, argv, "+:r:h", long_options.data(), false, false};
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
    if (settings.form == Form::csv) {
        write_out(neldec_rendering::check_csv_header);
    }
    Tally tally;
    start_progress(shared.progress, files);
    for (const char* path : files) {
        const bool is_stdin = std::strcmp(path, "-") == 0;
        std::FILE* file = is_stdin ? stdin : std::fopen(path, "rb");
        const std::string name = shown(path, 4096);
        if (file == nullptr) {
            complain({name, ": ", std::strerror(errno)});
            tally.trouble = true;
            continue;
        }
        const LinesResult lines = read_lines(
            file, longest_line,
            [&](std::uint64_t number, std::string_view line) {
                check_line(settings, path, number, name + ":" + std::to_string(number) + ": ", line, tally);
                return true;
            },
            [](std::string_view chunk) { progress_bytes(chunk.size()); });
        if (lines.end == LinesEnd::too_long) {
            complain({name, ":", std::to_string(lines.lines + 1), ": line longer than ", std::to_string(longest_line),
                      " bytes"});
            tally.trouble = true;
        } else if (lines.end == LinesEnd::read_error) {
            complain({name, ": read error: ", std::strerror(errno)});
            tally.trouble = true;
        }
        if (!is_stdin) {
            std::fclose(file);  // NOLINT(cppcoreguidelines-owning-memory)
        }
    }
    end_progress();
    return finish_output(tally.trouble ? status_trouble : (tally.failed ? 1 : 0));
}

}  // namespace nelfp
