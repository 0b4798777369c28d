// nelfp encode [--round=MODE] [--all] [--verbose] [NUMBER]...
#include <neldec/number_text.hpp>
#include <neldec/three_byte_encoding.hpp>

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.hpp"
#include "commands.hpp"
#include "output.hpp"

namespace nelfp {
namespace {

constexpr std::string_view encode_usage =
    "Usage: nelfp encode [OPTION]... [NUMBER]...\n"
    "Print the three bytes that encode each decimal NUMBER, or each line of\n"
    "standard input when there is none, as neldec takes them (7D 00 2D).\n"
    "A NUMBER may start with - (nelfp encode -0.5).\n"
    "\n"
    "  -r, --round=MODE  nearest (the default), down, up or toward-zero\n"
    "  -a, --all         every encoding of the chosen value, canonical first\n"
    "  -v, --verbose     add the value's exact digits and its difference from NUMBER\n"
    "  -h, --help        show this help\n"
    "\n"
    "Exit status: 0 when every number was encoded, 1 when one could not be,\n"
    "2 for bad usage or a failed write.\n";

struct Settings {
    neldec::Rounding rounding = neldec::Rounding::nearest;
    bool all = false;
    bool verbose = false;
};

void write_encoding(const neldec::Encoding& e) {
    write_hex_byte(e.control);
    write_out(' ');
    write_hex_byte(e.high);
    write_out(' ');
    write_hex_byte(e.low);
}

// Returns false when the number cannot be encoded.
bool encode(const Settings& settings, std::string_view number) {
    const neldec::EncodeResult result = neldec::encode_three_byte_value(number, settings.rounding);
    if (result.status != neldec::EncodeStatus::ok) {
        const std::string shown(number);
        complain({"'", shown,
                  result.status == neldec::EncodeStatus::not_a_number ? "': not a decimal number" : "': out of range"});
        return false;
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

bool parse_rounding(std::string_view text, neldec::Rounding& rounding) {
    constexpr std::array<std::pair<std::string_view, neldec::Rounding>, 4> modes = {{
        {"nearest", neldec::Rounding::nearest},
        {"down", neldec::Rounding::down},
        {"up", neldec::Rounding::up},
        {"toward-zero", neldec::Rounding::toward_zero},
    }};
    for (const auto& [name, mode] : modes) {
        if (text == name) {
            rounding = mode;
            return true;
        }
    }
    usage_error("encode", {"invalid rounding '", text, "' (nearest, down, up or toward-zero)"});
    return false;
}

std::string_view trimmed(std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

}  // namespace

int encode_command(int argc, char** argv) {
    static constexpr std::array<option, 5> long_options = {{
        {"round", required_argument, nullptr, 'r'},
        {"all", no_argument, nullptr, 'a'},
        {"verbose", no_argument, nullptr, 'v'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    }};
    Settings settings;
    bool help = false;
    std::vector<const char*> numbers;
    const CommandLine line{argc, argv, "+:r:avh", long_options.data(), true};
    const bool parsed = parse_command_line(
        line,
        [&](int code, const char* argument) {
            switch (code) {
            case 'r':
                return parse_rounding(argument, settings.rounding);
            case 'a':
                settings.all = true;
                return true;
            case 'v':
                settings.verbose = true;
                return true;
            default:
                help = true;
                return true;
            }
        },
        numbers);
    if (!parsed) {
        return status_trouble;
    }
    if (help) {
        write_out(encode_usage);
        return finish_output(0);
    }

    bool failed = false;
    const auto encode_each = [&](std::string_view number) { failed = !encode(settings, number) || failed; };
    for (const char* number : numbers) {
        encode_each(number);
    }
    if (numbers.empty()) {
        // One number a line; blank lines are passed over.
        std::string text;
        for (int c = 0; c != EOF;) {
            c = std::getchar();
            if (c != '\n' && c != EOF) {
                text += static_cast<char>(c);
                continue;
            }
            if (!trimmed(text).empty()) {
                encode_each(trimmed(text));
            }
            text.clear();
        }
        if (std::ferror(stdin) != 0) {
            complain({"-: read error"});
            return finish_output(status_trouble);
        }
    }
    return finish_output(failed ? 1 : 0);
}

}  // namespace nelfp
