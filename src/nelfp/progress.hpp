#pragma once

// --progress: a line on standard error with the records done, the bytes
// read and the rate, and for regular files the share done and the time
// left. On a terminal it is rewritten in place a few times a second and
// left as one summary line; elsewhere a plain line is written every few
// seconds. Nothing here touches standard output, and a failed write to
// standard error only ends the progress lines.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nelfp {

namespace detail {
// The records written, counted by whichever thread writes them.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): one count for the run
inline std::atomic<std::uint64_t> progress_records_done = 0;
}  // namespace detail

// Starts counting; shows nothing unless `on`. The sizes of `files` ("-" for
// standard input), when all are regular files, give the share done. Any
// thread may call what follows.
void start_progress(bool on, const std::vector<const char*>& files);

// `count` more bytes read; looks at the clock.
void progress_bytes(std::size_t count);

// Clears a line shown in place, before a message.
void clear_progress_line();

// The summary line.
void end_progress();

}  // namespace nelfp
