#pragma once

// Options and operands of one command, GNU style: --opt=value, --opt value,
// bundled short options, options after operands, and -- to end them.
#include <getopt.h>

#include <functional>
#include <string_view>
#include <vector>

namespace nelfp {

struct CommandLine {
    int argc;
    char** argv;  // argv[0] is the command's name
    const char* short_options;
    const option* long_options;
    bool negative_numbers;  // "-" then a digit or "." is an operand, not an option
};

// Calls on_option(code, argument) for each option, in order, and collects
// the operands. On a usage error (on_option returns false after reporting
// its own) reports it and returns false.
[[nodiscard]] bool parse_command_line(const CommandLine& line, const std::function<bool(int, const char*)>& on_option,
                                      std::vector<const char*>& operands);

// "nelfp: " and the parts, then a pointer to the command's help, on
// standard error.
void usage_error(std::string_view command, std::initializer_list<std::string_view> parts);

}  // namespace nelfp
