// nelfp encode [--round=MODE] [--all] [--verbose] [NUMBER]...
#include <neldec/number_text.hpp>
#include <neldec/three_byte_encoding.hpp>

#include <algorithm>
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

namespace nelfp {
namespace {

constexpr std::string_view encode_usage =
    "Usage: nelfp encode [OPTION]... [NUMBER]...\n"
    "Print the three bytes that encode each decimal NUMBER, as neldec takes them\n"
    "(7D 00 2D). With no NUMBER, or for -, read one number a line from standard\n"
    "input, up to 4096 bytes a line; blank lines and # comments are skipped.\n"
    "A NUMBER may start with - (nelfp encode -0.5).\n"
    "\n"
    "  -r, --round=MODE  nearest (the default), down, up or toward-zero\n"
    "  -a, --all         every encoding of the chosen value, canonical first\n"
    "  -v, --verbose     add the value's exact digits and its difference from NUMBER\n"
    "      --progress    show the progress on standard error\n"
    "  -h, --help        show this help\n"
    "      --version     show the version\n"
    "\n"
    "A nonzero NUMBER that encodes as 0 is reported on standard error.\n"
    "\n"
    "Exit status: 0 when every number was encoded, 1 when one could not be,\n"
    "2 for bad usage, unreadable or malformed input, or a failed write.\n";

struct Settings {
    neldec::Rounding rounding = neldec::Rounding::nearest;
    bool all = false;
    bool verbose = false;
};

// Whether a number in encode()'s grammar has a nonzero digit before its
// exponent.
bool is_nonzero(std::string_view number) {
    const std::string_view digits = number.substr(0, number.find_first_of("eE"));
    return digits.find_first_of("123456789") != std::string_view::npos;
}

// Returns false when the number cannot be encoded. `where` ("-:3: ") places
// a number read from a line.
bool encode(const Settings& settings, std::string_view number, std::string_view where = {}) {
    progress_record();
    const neldec::EncodeResult result = neldec::encode(number, settings.rounding);
    if (result.status != neldec::EncodeStatus::ok) {
        complain({where, "'", shown(number),
                  result.status == neldec::EncodeStatus::not_a_number ? "': not a decimal number" : "': out of range"});
        return false;
    }
    if (result.value == 0 && is_nonzero(number)) {
        complain({where, "'", shown(number), "': not zero, but encodes as 0"});
    }
    std::string details;
    if (settings.verbose) {
        const neldec::NumberText exact = neldec::exact_text(result.value);
        // Room for every digit of a number written out plainly.
        std::string difference(number.size() + 256, '\0');
        const neldec::DifferenceResult written =
            neldec::write_difference(difference.data(), difference.data() + difference.size(), result.value, number);
        difference.resize(static_cast<std::size_t>(written.ptr - difference.data()));
        details = "  " + std::string(exact.view()) + "  " + difference;
    }
    std::array<neldec::Encoding, neldec::max_encodings> encodings{};
    const std::size_t count = settings.all ? neldec::encodings_of(result.value, encodings) : 1;
    if (!settings.all) {
        encodings[0] = result.encoding;
    }
    for (std::size_t i = 0; i < count; ++i) {
        write_encoding(encodings[i]);
        write_out(details);
        write_out('\n');
    }
    return true;
}

// One number a line of standard input. Returns the status so far: 1 for a
// number that failed, 2 for trouble that ends the input.
int encode_lines(const Settings& settings) {
    bool failed = false;
    const LinesResult lines = read_lines(
        stdin, longest_line,
        [&](std::uint64_t number, std::string_view line) {
            const std::string_view text = without_comment(line);
            if (!text.empty()) {
                failed = !encode(settings, text, "-:" + std::to_string(number) + ": ") || failed;
            }
            return true;
        },
        [](std::string_view chunk) { progress_bytes(chunk.size()); });
    if (lines.end == LinesEnd::too_long) {
        complain(
            {"-:", std::to_string(lines.lines + 1), ": line longer than ", std::to_string(longest_line), " bytes"});
        return status_trouble;
    }
    if (lines.end == LinesEnd::read_error) {
        complain({"-: read error: ", std::strerror(errno)});
        return status_trouble;
    }
    return failed ? 1 : 0;
}

}  // namespace

int encode_command(int argc, char** argv) {
    static constexpr std::array<option, 7> long_options = {{
        {"round", required_argument, nullptr, 'r'},
        {"all", no_argument, nullptr, 'a'},
        {"verbose", no_argument, nullptr, 'v'},
        {"progress", no_argument, nullptr, progress_option},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, version_option},
        {nullptr, 0, nullptr, 0},
    }};
    Settings settings;
    SharedOptions shared;
    std::vector<const char*> numbers;
    const CommandLine command_line{argc, argv, "+:r:avh", long_options.data(), true};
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
            default:
                return true;
            }
        },
        numbers);
    if (!parsed) {
        return status_trouble;
    }
    if (const std::optional<int> answered = answer_shared_options(shared, encode_usage)) {
        return *answered;
    }
    if (numbers.empty()) {
        numbers.push_back("-");
    }
    int status = 0;
    const bool reads_input =
        std::any_of(numbers.begin(), numbers.end(), [](const char* number) { return std::strcmp(number, "-") == 0; });
    start_progress(shared.progress, reads_input ? std::vector<const char*>{"-"} : std::vector<const char*>{});
    for (const char* number : numbers) {
        if (std::strcmp(number, "-") == 0) {
            const int lines_status = encode_lines(settings);
            status = std::max(status, lines_status);
            if (lines_status == status_trouble) {
                break;
            }
        } else if (!encode(settings, number)) {
            status = std::max(status, 1);
        }
    }
    end_progress();
    return finish_output(status);
}

}  // namespace nelfp
