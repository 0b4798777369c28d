#pragma once

// Options and operands of one command, GNU style: --opt=value, --opt value,
// bundled short options, options after operands, and -- to end them.
#include <getopt.h>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "pipeline.hpp"

namespace nelfp {

struct CommandLine {
    int argc;
    char** argv;  // argv[0] is the command's name
    const char* short_options;
    const option* long_options;
    bool negative_numbers;  // "-" then a digit or "." is an operand, not an option
    // Any "-" word but a short option's is an operand, as neldec reads its
    // arguments ("-x" is a byte, read as 0).
    bool dash_words;
};

// The codes of the long options that the commands share (with -h and
// --help, and -j and --threads for the commands that read input); a
// command's own codes start at first_command_option.
enum : int { version_option = 256, progress_option, line_buffered_option, first_command_option };

struct SharedOptions {
    bool help = false;
    bool version = false;
    bool progress = false;
    unsigned threads = 0;  // 0: default_threads()
    bool line_buffered = false;
};

// How a command that reads input runs its pipeline: the threads asked for,
// and line by line on a terminal or when asked.
[[nodiscard]] PipelineSettings shared_pipeline_settings(const SharedOptions& shared);

// Takes the shared options into `shared`, calls on_option(code, argument)
// for each of the command's own, in order, and collects the operands. On a
// usage error (on_option returns false after reporting its own) reports it
// and returns false.
[[nodiscard]] bool parse_command_line(const CommandLine& line, SharedOptions& shared,
                                      const std::function<bool(int, const char*)>& on_option,
                                      std::vector<const char*>& operands);

// After --help or --version, writes the command's usage or the version and
// gives the exit status; otherwise nothing, and the command goes on.
[[nodiscard]] std::optional<int> answer_shared_options(const SharedOptions& shared, std::string_view usage);

// Takes `option` as the one choice of its kind (`chosen` holds the one so
// far), or refuses it beside another: "--csv and --json cannot be given
// together". The same option twice is one choice.
[[nodiscard]] bool choose(std::string_view command, std::string_view option, std::string_view& chosen);

// "nelfp: " and the parts, then a pointer to the command's help, on
// standard error.
void usage_error(std::string_view command, std::initializer_list<std::string_view> parts);

}  // namespace nelfp
