/*
 * Splits a command's arguments into shared options, the command's own options, which go to its
 * callback one by one, and operands. The parsing loop looks at each word before getopt_long does,
 * so operands may stand among options without the arguments being reordered. Its place in the list
 * is getopt's global optind, so two parses must not run at once. A command parses first, then lets
 * the shared options answer --help or --version, and only then takes its pipeline settings from
 * them.
 */
#include "command_line.hpp"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "commands.hpp"
#include "input.hpp"
#include "output.hpp"

namespace nelfp {
namespace {

// "-5" and "-.5" are numbers, "-e5" is not. A lone "-" has its terminator at text[1] and gives
// false.
bool is_negative_number(const char* text) {
    return text[0] == '-' && ((text[1] >= '0' && text[1] <= '9') || text[1] == '.');
}

// A "-" word that is not one of the command's short options, alone.
bool is_dash_word(const CommandLine& line, const char* text) {
    const std::string_view word(text);
    // With h among the short options, "-h" stays an option but "-hh" is a word, so bundles do not
    // exist for these commands. ':' is tested by itself because it stands in short_options as
    // syntax, not as an option.
    return word.size() >= 2 && word[1] != '-' &&
           (word.size() != 2 || word[1] == ':' ||
            std::string_view(line.short_options).find(word[1]) == std::string_view::npos);
}

// What is wrong with the option in `arg`, the argument getopt_long was
// reading: a long option by its name, a short one as itself, even inside a
// bundle.
std::string option_problem(const CommandLine& line, std::string_view arg, int code) {
    if (arg.starts_with("--")) {
        // For "--round=up" the '=' is at 7, so 5 characters from 2 give "round". Without '=' the
        // count is huge and substr cuts it at the end.
        const std::string_view name = arg.substr(2, arg.find('=') - 2);
        // getopt_long answers '?' both for an unknown option and for an argument given to one that
        // takes none; this search tells them apart. It matches by prefix because getopt_long
        // accepts shortened names: "--canon=1" is reported as '--canonical'.
        for (const option* o = line.long_options; o->name != nullptr; ++o) {
            if (!name.empty() && std::string_view(o->name).starts_with(name) && o->has_arg == no_argument &&
                arg.find('=') != std::string_view::npos) {
                return "option '--" + std::string(o->name) + "' takes no argument";
            }
        }
        return (code == '?' ? "unknown option '--" : "option needs an argument: '--") + shown(name) + "'";
    }
    // optopt holds the character that failed, so "-hq" is reported as '-q' and not as the whole
    // bundle.
    const std::string short_option = shown(std::string{'-', static_cast<char>(optopt)});
    return (code == '?' ? "unknown option '" : "option needs an argument: '") + short_option + "'";
}

// 0 for the default, up to most_threads.
bool parse_threads(std::string_view command, std::string_view text, unsigned& threads) {
    constexpr unsigned most_threads = 256;
    unsigned n = 0;
    // from_chars takes no sign or blanks for an unsigned number, and the end test refuses
    // leftovers such as "8x". Empty and overflowing texts set the error; on failure threads keeps
    // its old value.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error == std::errc{} && end == text.data() + text.size() && n <= most_threads) {
        threads = n;
        return true;
    }
    usage_error(command, {"invalid --threads '", shown(text), "' (a whole number from 0 to ",
                          std::to_string(most_threads), ")"});
    return false;
}

}  // namespace

PipelineSettings shared_pipeline_settings(const SharedOptions& shared) {
    PipelineSettings settings;
    settings.threads = shared.threads != 0 ? shared.threads : default_threads();
    settings.line_buffered = shared.line_buffered || output_is_a_terminal();
    return settings;
}

bool parse_command_line(const CommandLine& line, SharedOptions& shared,
                        const std::function<bool(int, const char*)>& on_option, std::vector<const char*>& operands) {
    // Silences getopt's own messages in favour of usage_error, and restarts the scan after the
    // command's name.
    opterr = 0;
    optind = 1;
    while (optind < line.argc) {
        const char* arg = line.argv[optind];
        if (std::strcmp(arg, "--") == 0) {
            operands.insert(operands.end(), line.argv + optind + 1, line.argv + line.argc);
            break;
        }
        // A lone "-" is an operand. In a bundle such as "-bx", optind stays on the word until its
        // last letter is read, so the word is tested here again for each letter and must get the
        // same answer.
        if (arg[0] != '-' || arg[1] == '\0' || (line.negative_numbers && is_negative_number(arg)) ||
            (line.dash_words && is_dash_word(line, arg))) {
            operands.push_back(arg);
            ++optind;
            continue;
        }
        const int code = getopt_long(line.argc, line.argv, line.short_options, line.long_options, nullptr);
        if (code == '?' || code == ':') {
            const bool dashed_argument = line.dash_words && code == '?' && std::string_view(arg).starts_with("--");
            usage_error(line.argv[0], {option_problem(line, arg, code),
                                       dashed_argument ? " (an argument that starts with -- goes after --)" : ""});
            return false;
        }
        if (code == 'h') {
            shared.help = true;
        } else if (code == version_option) {
            shared.version = true;
        } else if (code == progress_option) {
            shared.progress = true;
        } else if (code == line_buffered_option) {
            shared.line_buffered = true;
        } else if (code == 'j') {
            if (!parse_threads(line.argv[0], optarg, shared.threads)) {
                return false;
            }
        } else if (!on_option(code, optarg)) {
            return false;
        }
    }
    return true;
}

std::optional<int> answer_shared_options(const SharedOptions& shared, std::string_view usage) {
    // Help wins when both are given. Parsing has finished by now, so a bad option elsewhere on the
    // line is reported instead of the help.
    if (shared.help) {
        write_out(usage);
        return finish_output(0);
    }
    if (shared.version) {
        return write_version();
    }
    return std::nullopt;
}

bool choose(std::string_view command, std::string_view option, std::string_view& chosen) {
    if (!chosen.empty() && chosen != option) {
        usage_error(command, {chosen, " and ", option, " cannot be given together"});
        return false;
    }
    // Keeps a view, not a copy, so callers must pass text that outlasts the parse, as their
    // literals do.
    chosen = option;
    return true;
}

void usage_error(std::string_view command, std::initializer_list<std::string_view> parts) {
    complain(parts);
    // An empty command points to "nelfp --help"; "check" points to "nelfp check --help".
    const std::string named = command.empty() ? std::string() : std::string(command) + " ";
    const std::string help = "Try 'nelfp " + named + "--help' for more information.\n";
    std::fputs(help.c_str(), stderr);
}

}  // namespace nelfp
