// nelfp COMMAND [OPTION]... [ARGUMENT]...: dumps, setpoints and
// explanations of three-byte floating-point values.
#include <new>
#include <string_view>
#include <system_error>

#include "command_line.hpp"
#include "commands.hpp"
#include "output.hpp"
#include "pipeline.hpp"

namespace {

constexpr std::string_view usage =
    "Usage: nelfp COMMAND [OPTION]... [ARGUMENT]...\n"
    "Decode, encode and explain three-byte floating-point values: a control\n"
    "byte and a 16-bit mantissa, as neldec takes them.\n"
    "\n"
    "Commands:\n"
    "  decode [FILE]...           decode the records of each FILE: text lines,\n"
    "                             packed bytes or hex dumps\n"
    "  encode [NUMBER]...         print the three bytes for each decimal NUMBER\n"
    "  check [FILE]...            check tables of setpoints: 0.045 7D 00 2D\n"
    "  explain BYTE2 BYTE1 BYTE0  show how neldec reads and decodes three bytes,\n"
    "  explain BYTES              or one argument of them: 7D002D, \"7D 00 2D\"\n"
    "\n"
    "  -h, --help     show this help, or a command's with nelfp COMMAND --help\n"
    "      --version  show the version\n"
    "\n"
    "Exit status: 0 on success, 1 for an invalid record, a number that cannot\n"
    "be encoded or a failed check, 2 for trouble: bad usage, an unreadable file,\n"
    "malformed input or a failed write.\n"
    "\n"
    "Report bugs to the neldec project's issue tracker.\n";

}  // namespace

namespace nelfp {

int write_version() {
    // The pieces are joined at compile time, so NELFP_VERSION and NELFP_YEAR must both be defined
    // as string literals.
    write_out("nelfp (neldec) " NELFP_VERSION
              "\n"
              "Copyright (C) " NELFP_YEAR
              " The neldec authors.\n"
              "License MIT: <https://opensource.org/license/mit>.\n"
              "This is free software: you are free to change and redistribute it.\n"
              "There is NO WARRANTY, to the extent permitted by law.\n");
    return finish_output(0);
}

}  // namespace nelfp

namespace {

// Picks the command by the first argument, which must match a name exactly; abbreviations are not
// taken. Every path returns an exit status, and bad usage gives status_trouble.
int run_command(int argc, char** argv) {
    using namespace nelfp;
    // Comes first because argv[1] is no usable argument when argc is below 2.
    if (argc < 2) {
        usage_error({}, {"missing command"});
        return status_trouble;
    }
    const std::string_view command = argv[1];
    if (command == "--help" || command == "-h") {
        write_out(usage);
        return finish_output(0);
    }
    if (command == "--version") {
        return write_version();
    }
    if (command == "decode") {
        // Each command gets the arguments moved on by one, so its own name stands at argv[0], the
        // place option parsing passes over, and its options begin at argv[1].
        return decode_command(argc - 1, argv + 1);
    }
    if (command == "encode") {
        return encode_command(argc - 1, argv + 1);
    }
    if (command == "explain") {
        return explain_command(argc - 1, argv + 1);
    }
    if (command == "check") {
        return check_command(argc - 1, argv + 1);
    }
    // Reached only when no name matched, so the dash merely chooses the wording; the status is the
    // same.
    if (command.starts_with("-")) {
        usage_error({}, {"unknown option '", shown(command), "'"});
    } else {
        usage_error({}, {"unknown command '", shown(command), "'"});
    }
    return status_trouble;
}

}  // namespace

// Memory or a thread that cannot be had where the run cannot do without
// is trouble: what was written stays written, and the run stops with a
// message, never an abort.
int main(int argc, char* argv[]) {
    using namespace nelfp;
    neldec_output::write_through();
    try {
        // An exception unwinds the command before a handler runs, so a Pipeline among its locals
        // has already joined its workers when the output is finished below.
        return run_command(argc, argv);
    } catch (const std::bad_alloc&) {
        // Finishing the output first puts what was written ahead of the message. The status is
        // status_trouble whether or not that write succeeds.
        const int status = finish_output(status_trouble);
        // When a block could not be formatted for lack of memory, the pipeline has queued this
        // same message in its turn; the test keeps it from being said twice.
        if (!ran_out_of_memory()) {
            complain({out_of_memory});
        }
        return status;
    } catch (const std::system_error& error) {
        // Thread creation reports its failures with this type, and error.what() gives the system's
        // reason.
        const int status = finish_output(status_trouble);
        complain({error.what()});
        return status;
    }
}
