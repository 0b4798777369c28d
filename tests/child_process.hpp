#pragma once

#include <string>
#include <vector>

// Runs a program as a real process and collects what it wrote.
namespace test_support {

enum class Stdout {
    captured,  // a file the test reads back
    full,      // /dev/full: every write fails (POSIX only)
    closed,    // no standard output at all (POSIX only)
};

struct ChildResult {
    int exit_status = -1;  // -1 when the child did not exit normally
    std::string out;
    std::string err;
};

// `argv` is the whole argument vector, the program name included; an empty
// one starts the program with no arguments at all (POSIX only). The child
// reads `input` on its standard input.
// Whether the programs run under the emulator that runs the tests, as when
// cross-compiled for another processor.
bool runs_under_emulator();

// `environment` holds NAME=VALUE settings added to the child's environment.
ChildResult run_child(const std::string& program, const std::vector<std::string>& argv, Stdout mode = Stdout::captured,
                      const std::string& input = {}, const std::vector<std::string>& environment = {});

}  // namespace test_support
