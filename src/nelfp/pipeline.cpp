#include "pipeline.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <new>
#include <string_view>
#include <system_error>

#include "output.hpp"
#include "output/checked_output.hpp"
#include "progress.hpp"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX  // std::min, not the macro
#endif
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

namespace nelfp {

void add_note(BlockResult& result, std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) {
        text += part;
    }
    result.notes.push_back({result.out.size(), std::move(text)});
}

// A failed write stops everything: nothing more can be written.
static_assert(stop_of(neldec_records::Trouble::write_failed) == Stop::run);

namespace {

void clear(BlockResult& result) {
    result.out.clear();
    result.notes.clear();
    result.records = 0;
    result.flags = 0;
    result.stop = Stop::none;
}

}  // namespace

// Two blocks a thread: one being formatted or waiting to be written, and
// one queued for a worker; and one more being filled.
Pipeline::Pipeline(const PipelineSettings& settings, BlockWork work)
    : settings_(settings), work_(std::move(work)), slots_(2 * std::size_t{std::max(settings.threads, 1U)} + 1) {
    settings_.threads = std::max(settings_.threads, 1U);
    // Room for a block's messages, so that "out of memory" needs none.
    for (Slot& s : slots_) {
        s.result.notes.reserve(4);
    }
}

Pipeline::~Pipeline() {
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
        cancelled_ = true;
    }
    work_ready_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

Pipeline::Slot& Pipeline::slot(std::uint64_t sequence) noexcept {
    return slots_[static_cast<std::size_t>(sequence % slots_.size())];
}

void Pipeline::advance_filling() noexcept {
    ++submitted_;
    filling_ = filling_ + 1 == slots_.size() ? 0 : filling_ + 1;
}

bool Pipeline::pending() {
    const std::lock_guard lock(mutex_);
    return written_ < submitted_ || unflushed_;
}

// Makes the slot after the one being filled ready to be filled, waiting
// for blocks to be written until it is free.
Pipeline::Slot& Pipeline::make_room(std::unique_lock<std::mutex>& lock) {
    room_.wait(lock, [&] { return submitted_ + 1 - written_ < slots_.size(); });
    const Block& filled = slot(submitted_).block;
    Slot& next = slot(submitted_ + 1);
    next.block.bytes.clear();
    next.block.records.clear();
    next.block.file = filled.file;
    next.block.line = filled.line;
    next.block.offset = filled.offset;
    next.block.limit = no_limit;
    clear(next.result);
    return next;
}

void Pipeline::submit(std::size_t size) {
    std::unique_lock lock(mutex_);
    Slot& next = make_room(lock);
    Slot& filled = slot(submitted_);
    // The bytes after `size` begin the next block.
    next.block.bytes.append(filled.block.bytes.view().substr(size));
    next.block.offset += size;
    filled.block.bytes.shrink(size);
    if (settings_.threads != 1 && idle_ == 0 && workers_.size() < settings_.threads && !start_worker()) {
        // No thread to be had: the run goes on with the threads it has, or
        // with none but the reading thread.
        settings_.threads = std::max<unsigned>(static_cast<unsigned>(workers_.size()), 1U);
    }
    if (workers_.empty() && settings_.threads == 1) {
        lock.unlock();
        format(filled);
        lock.lock();
        filled.state = State::formatted;
        advance_filling();
        write_in_turn(lock);
        return;
    }
    filled.state = State::queued;
    advance_filling();
    lock.unlock();
    work_ready_.notify_one();
}

bool Pipeline::start_worker() {
    try {
        workers_.emplace_back([this] { work_loop(); });
        return true;
    } catch (const std::system_error&) {  // no thread (EAGAIN: a limit on threads or on memory)
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void Pipeline::submit_result() {
    std::unique_lock lock(mutex_);
    make_room(lock);
    Slot& filled = slot(submitted_);
    filled.block.bytes.clear();
    filled.state = State::ready;
    advance_filling();
    // Written here when no one is writing.
    if (!writing_) {
        write_in_turn(lock);
    }
}

void Pipeline::submit_note(std::initializer_list<std::string_view> parts, unsigned flags, Stop stop) {
    BlockResult& note = result();
    add_note(note, parts);
    note.flags |= flags;
    note.stop = stop;
    submit_result();
}

void Pipeline::drain() {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return written_ == submitted_ && !writing_; });
    neldec_output::flush_out();
    unflushed_ = false;
    if (neldec_output::output_lost()) {
        stopped_ = true;
    }
}

void Pipeline::input_waits() {
    std::unique_lock lock(mutex_);
    flush_when_idle_ = true;
    if (!writing_) {
        write_in_turn(lock);
    }
}

void Pipeline::input_came() {
    const std::lock_guard lock(mutex_);
    flush_when_idle_ = false;
}

// Writes the blocks that are next and done, the caller's among them, and
// flushes standard output when everything is written and the reading
// thread waits. The caller holds `lock`, which is let go around each
// write.
void Pipeline::write_in_turn(std::unique_lock<std::mutex>& lock) {
    writing_ = true;
    for (;;) {
        const State next = written_ == submitted_ ? State::free : slot(written_).state;
        if (next == State::formatted || next == State::ready) {
            Slot& s = slot(written_);
            lock.unlock();
            write_result(s);
            lock.lock();
            s.state = State::free;
            ++written_;
            // Workers look no further back than what is written.
            taken_ = std::max(taken_, written_);
            cancelled_ = cancelled_ || stopped();
            room_.notify_one();
        } else if (flush_when_idle_ && written_ == submitted_ && unflushed_) {
            lock.unlock();
            neldec_output::flush_out();
            unflushed_ = false;
            stopped_ = stopped_ || neldec_output::output_lost();
            lock.lock();
        } else {
            writing_ = false;
            room_.notify_one();
            return;
        }
    }
}

void Pipeline::write_text(std::string_view text) {
    if (text.empty()) {
        return;
    }
    if (!settings_.line_buffered) {
        neldec_output::write_out(text);
        unflushed_ = true;
        return;
    }
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size() - 1) + 1;
        neldec_output::write_out(text.substr(0, end));
        neldec_output::flush_out();
        text.remove_prefix(end);
    }
}

void Pipeline::write_result(Slot& s) {
    const Block& input = s.block;
    BlockResult& done = s.result;
    if (file_done(input.file)) {
        return;
    }
    if (!file_seen_ || input.file != current_file_) {
        file_seen_ = true;
        current_file_ = input.file;
        left_in_file_ = settings_.records_per_file;
    }
    if (done.records >= left_in_file_ && input.limit != left_in_file_) {
        // The limit falls inside this block: it is formatted again to stop there.
        s.block.limit = left_in_file_;
        clear(done);
        format(s);
    }
    std::size_t at = 0;
    const std::string_view out = done.out.view();
    for (const Note& note : done.notes) {
        write_text(out.substr(at, note.at - at));
        at = note.at;
        // The output before a message is out before it.
        neldec_output::flush_out();
        unflushed_ = false;
        if (neldec_output::output_lost()) {
            break;
        }
        complain({note.text});
    }
    write_text(out.substr(at));
    detail::progress_records_done.fetch_add(done.records, std::memory_order_relaxed);
    flags_.fetch_or(done.flags, std::memory_order_relaxed);
    if (left_in_file_ != no_limit) {
        left_in_file_ -= std::min(left_in_file_, done.records);
    }
    if (left_in_file_ == 0 || done.stop == Stop::file) {
        done_file_ = input.file + 1;
    }
    if (done.stop == Stop::run || neldec_output::output_lost()) {
        stopped_ = true;
    }
}

namespace {

std::atomic<bool>& memory_failed() noexcept {
    static std::atomic<bool> failed = false;
    return failed;
}

}  // namespace

bool ran_out_of_memory() noexcept {
    return memory_failed().load();
}

// Formats a block; memory that cannot be had makes it a message that stops
// the run, in its turn, after everything before it.
void Pipeline::format(Slot& s) {
    try {
        work_(s.block, s.result);
    } catch (const std::bad_alloc&) {
        memory_failed() = true;
        clear(s.result);
        add_note(s.result, {out_of_memory});
        s.result.flags |= met_trouble;
        s.result.stop = Stop::run;
    }
}

void Pipeline::work_loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        work_ready_.wait(lock, [&] {
            // What the reading thread made needs no work.
            while (taken_ < submitted_ && slot(taken_).state != State::queued) {
                ++taken_;
            }
            return quit_ || taken_ < submitted_;
        });
        --idle_;
        if (quit_) {
            return;
        }
        const std::uint64_t sequence = taken_++;
        Slot& s = slot(sequence);
        s.state = State::working;
        const bool skip = cancelled_;
        lock.unlock();
        if (!skip) {
            format(s);
        }
        lock.lock();
        s.state = State::formatted;
        // When no one is writing, this thread writes what is next and done:
        // this block, if it was what held the writing up.
        if (!writing_ && written_ == sequence) {
            write_in_turn(lock);
        }
    }
}

namespace {

// The processors this process may run on, or where the system does not
// say, those the machine has (0 if not even that is known).
unsigned allowed_processors() {
#ifdef _WIN32
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0) {
        return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
    }
#elif defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
#endif
    return std::thread::hardware_concurrency();
}

}  // namespace

unsigned default_threads() {
    return std::clamp(allowed_processors(), 1U, max_default_threads);
}

std::size_t block_records(std::size_t room) {
    static constexpr std::size_t most = 16384;
    constexpr std::size_t output_budget = std::size_t{2} << 20U;
    static const std::size_t asked = [] {
        const char* const text = std::getenv("NELFP_BLOCK_RECORDS");
        std::size_t n = 0;
        if (text == nullptr ||
            std::from_chars(text, text + std::char_traits<char>::length(text), n).ec != std::errc{}) {
            return most;
        }
        return std::clamp<std::size_t>(n, 1, most);
    }();
    return std::clamp<std::size_t>(output_budget / std::max<std::size_t>(room, 1), 1, asked);
}

}  // namespace nelfp
