#pragma once

// The commands, each given its own argument list (argv[0] its name), each
// returning the exit status.
namespace nelfp {

[[nodiscard]] int decode_command(int argc, char** argv);
[[nodiscard]] int encode_command(int argc, char** argv);
[[nodiscard]] int explain_command(int argc, char** argv);
[[nodiscard]] int check_command(int argc, char** argv);

// Writes the --version text and returns the exit status.
[[nodiscard]] int write_version();

}  // namespace nelfp
