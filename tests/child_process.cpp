/*
 * Starts a program as a separate process, gives it its standard input, and returns its exit status
 * and what it wrote. On Windows the arguments become one quoted command line and the streams are
 * pipes, which are read to their end before the wait for the child. On POSIX the streams are
 * temporary files, so the order is reversed: wait first, then read. A child that cannot be started
 * raises std::runtime_error, while one that starts and then fails is reported only through the
 * result.
 */
#include "child_process.hpp"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <stdexcept>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves declaring it to the program.
extern char** environ;  // NOLINT(readability-redundant-declaration)
#endif

namespace test_support {
namespace {

#ifdef NELDEC_TEST_EMULATOR
// A cross-compiled program runs under the emulator that runs the tests:
// qemu-user, which takes the program's own argv[0] after -0.
const char* const emulator[] = {NELDEC_TEST_EMULATOR};
#endif

#ifdef _WIN32

// Quotes one argument so that the child's C runtime splits it back unchanged.
std::string quoted(const std::string& argument) {
    // An empty argument has to become a pair of quotes, or it would vanish from the command line.
    // Backslashes alone need no quoting, as they are special only before a quote.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
        return argument;
    }
    std::string text = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are doubled only before a quote, with one more to escape the quote itself:
        // a\"b becomes a\\\"b, while C:\x keeps its single one.
        text.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        text += c;
    }
    text.append(2 * backslashes, '\\');
    return text + "\"";
}

// A pipe whose write end the child inherits, large enough that the child
// never waits for the parent to read.
struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
};

Pipe inheritable_pipe() {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Pipe pipe;
    if (!CreatePipe(&pipe.read, &pipe.write, &inherit, 1 << 20)) {
        throw std::runtime_error("no pipe for the child's output");
    }
    SetHandleInformation(pipe.read, HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

// The read end of a pipe that already holds `input`, for the child's
// standard input.
HANDLE input_pipe(const std::string& input) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, &inherit, static_cast<DWORD>(input.size() + 4096))) {
        throw std::runtime_error("no pipe for the child's input");
    }
    // A child that inherited this end would itself keep the pipe open for writing and never see
    // the end of its input.
    SetHandleInformation(write, HANDLE_FLAG_INHERIT, 0);
    DWORD written = 0;
    if (!input.empty() && !WriteFile(write, input.data(), static_cast<DWORD>(input.size()), &written, nullptr)) {
        throw std::runtime_error("cannot write the child's input");
    }
    CloseHandle(write);
    return read;
}

std::string read_all(HANDLE handle) {
    std::string text;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(handle, buffer, sizeof buffer, &n, nullptr) && n > 0) {
        text.append(buffer, n);
    }
    CloseHandle(handle);
    return text;
}

#else

std::string read_all(std::FILE* file) {
    std::string text;
    // The child writes through a duplicate of this descriptor, which shares its file position, so
    // the position stands after the output until it is moved back.
    std::rewind(file);
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, n);
    }
    std::fclose(file);
    return text;
}

#endif

}  // namespace

bool runs_under_emulator() {
#ifdef NELDEC_TEST_EMULATOR
    return true;
#else
    return false;
#endif
}

ChildResult run_child(const std::string& program, const std::vector<std::string>& argv, Stdout mode,
                      const std::string& input, const std::vector<std::string>& environment) {
    ChildResult result;

#ifdef _WIN32
    if (mode != Stdout::captured || argv.empty()) {
        throw std::runtime_error("only captured output and a program name on this platform");
    }
    std::string command_line;
    for (const std::string& argument : argv) {
        if (!command_line.empty()) {
            command_line += ' ';
        }
        command_line += quoted(argument);
    }
    const Pipe out = inheritable_pipe();
    const Pipe err = inheritable_pipe();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    const HANDLE in = input_pipe(input);
    startup.hStdInput = in;
    startup.hStdOutput = out.write;
    startup.hStdError = err.write;
    PROCESS_INFORMATION process{};
    // The child inherits this process's environment, with the settings
    // added for as long as it takes to start it.
    std::vector<std::pair<std::string, std::string>> saved;
    for (const std::string& setting : environment) {
        const std::string name = setting.substr(0, setting.find('='));
        char before[32768];
        const DWORD length = GetEnvironmentVariableA(name.c_str(), before, sizeof before);
        // A lone NUL marks a variable that read back with no length. The restoring loop deletes
        // such a variable instead of setting it.
        saved.emplace_back(name, length != 0 ? std::string(before, length) : std::string(1, '\0'));
        SetEnvironmentVariableA(name.c_str(), setting.substr(name.size() + 1).c_str());
    }
    // wine now and then fails a start while its server is busy with others
    // (the tests run side by side): a few tries, and the error said.
    BOOL started = FALSE;
    DWORD error = 0;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt > 0) {
            Sleep(250);
        }
        started = CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                 &startup, &process);
        // The error is taken at once, because the calls that restore the environment and close the
        // handles may replace it.
        error = started ? 0 : GetLastError();
    }
    // This comes before the check of the start, so that a failed start does not leave the settings
    // behind in this process.
    for (const auto& [name, value] : saved) {
        SetEnvironmentVariableA(name.c_str(), value == std::string(1, '\0') ? nullptr : value.c_str());
    }
    // ReadFile reports the end of a pipe only when its last write handle is closed. With these
    // copies open, read_all would wait forever after the child's exit.
    CloseHandle(in);
    CloseHandle(out.write);
    CloseHandle(err.write);
    if (!started) {
        throw std::runtime_error("cannot start " + program + ": error " + std::to_string(error));
    }
    // The pipes are drained one after the other, so the child's error output has to fit its pipe's
    // buffer until standard output ends.
    result.out = read_all(out.read);
    result.err = read_all(err.read);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    result.exit_status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
#else
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (in == nullptr || out == nullptr || err == nullptr) {
        throw std::runtime_error("no temporary file for the child's input and output");
    }
    if (std::fwrite(input.data(), 1, input.size(), in) != input.size() || std::fflush(in) != 0) {
        throw std::runtime_error("cannot write the child's input");
    }
    // The child reads the descriptor, not this stream's buffer, and shares its position. Without
    // the flush it could miss input, and without the rewind it would start at the end of the file.
    std::rewind(in);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fileno(in), STDIN_FILENO);
    switch (mode) {
    case Stdout::captured:
        posix_spawn_file_actions_adddup2(&actions, fileno(out), STDOUT_FILENO);
        break;
    case Stdout::full:
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
        break;
    case Stdout::closed:
        posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
        break;
    }
    posix_spawn_file_actions_adddup2(&actions, fileno(err), STDERR_FILENO);

    std::string launched = program;
    std::vector<std::string> command = argv;
#ifdef NELDEC_TEST_EMULATOR
    if (argv.empty()) {
        throw std::runtime_error("the emulator always gives a program its argv[0]");
    }
    launched = emulator[0];
    command.assign(std::begin(emulator), std::end(emulator));
    // With argv {"tool", "7F"} and program /build/tool, the emulator's own words are followed by
    // -0 tool /build/tool 7F. The path says what to load, and argv[0] is only what the program
    // sees as its name.
    command.insert(command.end(), {"-0", argv[0], program});
    command.insert(command.end(), argv.begin() + 1, argv.end());
#endif
    std::vector<char*> pointers;
    for (const std::string& argument : command) {
        // The pointers borrow from the strings in command, which must not change until the spawn.
        // The cast only meets the signature of posix_spawn.
        pointers.push_back(const_cast<char*>(argument.c_str()));
    }
    pointers.push_back(nullptr);
    std::vector<char*> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view name(*variable, std::string_view(*variable).find('='));
        // An inherited variable that is set anew is left out, so the child cannot find the old
        // value ahead of the new one: with LANG=C given, an inherited LANG=de_DE is dropped.
        const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const std::string& setting) {
            return std::string_view(setting).substr(0, setting.find('=')) == name;
        });
        if (!replaced) {
            variables.push_back(*variable);
        }
    }
    for (const std::string& setting : environment) {
        variables.push_back(const_cast<char*>(setting.c_str()));
    }
    variables.push_back(nullptr);
    pid_t pid = 0;
    const int failure = posix_spawn(&pid, launched.c_str(), &actions, nullptr, pointers.data(), variables.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) {
        throw std::runtime_error("cannot start " + program);
    }
    int status = 0;
    // Waiting before reading cannot block the child, since files, unlike pipes, take its output
    // without a reader.
    waitpid(pid, &status, 0);
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::fclose(in);
    result.out = read_all(out);
    result.err = read_all(err);
#endif
    return result;
}

}  // namespace test_support
