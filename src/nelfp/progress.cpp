/*
 * Keeps the run's counters in one shared state and turns them into progress lines on standard
 * error. start_progress() resets that state and sums the file sizes, progress_bytes() adds to the
 * count and shows a line once the next one is due, and end_progress() writes the summary and turns
 * the lines off. The functions outside the unnamed namespace take the mutex; the helpers that
 * touch the state expect it held and must not call them, as the mutex is not recursive. A failed
 * write turns the lines off through the same state.
 */
#include "progress.hpp"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <ctime>

// Files past 2 GiB open and their sizes read on 32-bit Linux too, where
// the build asks for this (_FILE_OFFSET_BITS=64); qemu-user, which runs the
// tests, would not show that fopen refuses them without it.
static_assert(sizeof(off_t) == 8, "nelfp reads files past 4 GiB: build with _FILE_OFFSET_BITS=64");
#endif

namespace nelfp {
namespace {

using Clock = std::chrono::steady_clock;

struct Progress {
    bool on = false;
    bool terminal = false;
    // Counted even while `on` is false.
    std::uint64_t bytes = 0;
    std::uint64_t total = 0;  // 0: not known
    Clock::time_point start;
    Clock::time_point next;
    std::size_t shown = 0;  // the width of the line shown in place
};

Progress& state() {
    static Progress progress;
    return progress;
}

// The reading thread counts bytes; a writer may clear the line for a message.
std::mutex& progress_mutex() {
    static std::mutex mutex;
    return mutex;
}

constexpr auto terminal_interval = std::chrono::milliseconds(250);
constexpr auto plain_interval = std::chrono::seconds(5);

bool is_terminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

std::uint64_t size_of_stdin() {
#ifdef _WIN32
    return 0;
#else
    // Only a regular file has a size to measure against; a pipe, a terminal or a failed fstat
    // gives 0, not known.
    struct stat info {};
    return fstat(fileno(stdin), &info) == 0 && S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
#endif
}

// Writes to standard error in one call. A write that fails, a broken pipe
// included, ends the progress lines and nothing else: SIGPIPE is held back
// around the write, and one it raised is taken.
void write_err(std::string_view text) {
    Progress& p = state();
#ifndef _WIN32
    sigset_t pipe_signal;
    sigset_t before;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    // Blocked for this thread alone, so a SIGPIPE from the write stays pending instead of ending
    // the process.
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
    sigset_t pending_before;
    sigpending(&pending_before);
#endif
    // Flushed here so that a failure shows while the signal is still blocked.
    const bool written = std::fwrite(text.data(), 1, text.size(), stderr) == text.size() && std::fflush(stderr) == 0;
#ifndef _WIN32
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE already pending before the write is not this function's to take, so it is left.
    if (sigismember(&pending, SIGPIPE) == 1 && sigismember(&pending_before, SIGPIPE) == 0) {
        const timespec no_wait{0, 0};
        sigtimedwait(&pipe_signal, nullptr, &no_wait);
    }
    // Restored only after the signal is taken: unblocking first would deliver it.
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
#endif
    if (!written) {
        p.on = false;
        std::clearerr(stderr);
    }
}

std::string with_one_decimal(double value) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.1f", value);
    return text.data();
}

std::string megabytes(double bytes) {
    return with_one_decimal(bytes / 1e6) + " MB";
}

// "4.2 s", or "3:05" from a minute on.
std::string duration(double seconds) {
    std::array<char, 32> text{};
    // From 59.95 on, one decimal would round to "60.0 s"; the other branch gives "1:00".
    if (seconds < 59.95) {
        std::snprintf(text.data(), text.size(), "%.1f s", seconds);
    } else {
        // Rounded before it is split, so the seconds part stays below 60: 119.6 becomes 120, then
        // "2:00".
        const long long whole = std::llround(seconds);
        std::snprintf(text.data(), text.size(), "%lld:%02lld", whole / 60, whole % 60);
    }
    return text.data();
}

std::string progress_line(bool summary) {
    const Progress& p = state();
    const double seconds = std::chrono::duration<double>(Clock::now() - p.start).count();
    std::string line = "nelfp: " + std::to_string(detail::progress_records_done.load(std::memory_order_relaxed)) +
                       " records, " + megabytes(static_cast<double>(p.bytes)) + " read";
    // The first line may come before the clock has moved, and the rate divides by this.
    if (seconds > 0) {
        line += ", " + megabytes(static_cast<double>(p.bytes) / seconds) + "/s";
    }
    if (summary) {
        line += " in " + duration(seconds);
    } else if (p.total != 0) {
        const double share = static_cast<double>(p.bytes) / static_cast<double>(p.total);
        line += ", " + std::to_string(static_cast<int>(share * 100)) + "%";
        // The time left assumes the pace so far: a quarter read in 10 s gives 10 * 0.75 / 0.25,
        // "30.0 s left".
        if (share > 0 && seconds > 0) {
            line += ", " + duration(seconds * (1 - share) / share) + " left";
        }
    }
    return line;
}

void show(bool summary) {
    Progress& p = state();
    std::string line = progress_line(summary);
    if (!p.terminal) {
        write_err(line + "\n");
        return;
    }
    // Taken before padding, so that the next line covers only real text. A line of 60 after one of
    // 64 gets 4 blanks to wipe the old end.
    const std::size_t width = line.size();
    if (line.size() < p.shown) {
        line.append(p.shown - line.size(), ' ');
    }
    p.shown = width;
    line.insert(line.begin(), '\r');
    if (summary) {
        line += '\n';
    }
    write_err(line);
}

}  // namespace

void start_progress(bool on, const std::vector<const char*>& files) {
    const std::lock_guard lock(progress_mutex());
    Progress& p = state();
    p = Progress{};
    detail::progress_records_done = 0;
    if (!on) {
        return;
    }
    p.on = true;
    p.terminal = is_terminal();
    p.start = Clock::now();
    // A terminal shows the line from the first block on.
    p.next = p.terminal ? p.start : p.start + plain_interval;
    for (const char* file : files) {
        const std::string_view name = file;
        std::error_code error;
        std::uint64_t size = 0;
        if (name == "-") {
            size = size_of_stdin();
        } else if (std::filesystem::is_regular_file(file, error)) {
            size = std::filesystem::file_size(file, error);
            // On an error file_size() returns the largest value, not 0.
            size = error ? 0 : size;
        }
        // One unknown or empty file gives up the total for all, and the lines then show no share
        // or time left.
        if (size == 0) {
            p.total = 0;
            return;
        }
        p.total += size;
    }
}

void progress_bytes(std::size_t count) {
    const std::lock_guard lock(progress_mutex());
    Progress& p = state();
    p.bytes += count;
    if (!p.on) {
        return;
    }
    const Clock::time_point now = Clock::now();
    if (now < p.next) {
        return;
    }
    // Counted from now, not from the missed time, so a long stall is followed by one line and not
    // a burst.
    p.next = now + (p.terminal ? terminal_interval : plain_interval);
    show(false);
}

void clear_progress_line() {
    const std::lock_guard lock(progress_mutex());
    Progress& p = state();
    if (p.on && p.terminal && p.shown != 0) {
        // A CR, blanks over the shown line, and a CR that puts the message at the first column.
        std::string blank(p.shown + 2, ' ');
        blank.front() = '\r';
        blank.back() = '\r';
        write_err(blank);
        // With nothing shown, a second call writes nothing and the next line needs no padding.
        p.shown = 0;
    }
}

void end_progress() {
    const std::lock_guard lock(progress_mutex());
    Progress& p = state();
    if (p.on) {
        show(true);
    }
    // A later call then writes no second summary.
    p.on = false;
}

}  // namespace nelfp
