#pragma once

// nelfp's engine. The reading thread cuts its input into blocks; worker
// threads format them and write the results in the order of their blocks.
// What gets written is the one-thread run's byte for byte: standard
// output, the messages among it and the exit status, with a block that
// stops the run written up to its stop and nothing after it.
//
// Memory stays bounded whatever the input: at most two blocks a thread are
// in flight (see block_records()).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "output/text_buffer.hpp"
#include "records/record_policy.hpp"

namespace nelfp {

using neldec_output::TextBuffer;

inline constexpr std::uint64_t no_limit = std::numeric_limits<std::uint64_t>::max();

// Where records of packed input lie in a block: `records` of them from
// bytes[start] on, one a stride, the first at input offset `first`.
struct RecordsAt {
    std::size_t start;
    std::uint64_t records;
    std::uint64_t first;
};

// A block of input, as the reading thread cut it.
struct Block {
    TextBuffer bytes;
    std::size_t file = 0;            // which input, counted from 0
    std::uint64_t line = 0;          // text: lines before it in its input
    std::uint64_t offset = 0;        // text: the input offset of its first byte
    std::vector<RecordsAt> records;  // packed input: where its records lie
    std::uint64_t limit = no_limit;  // records to take at most (see PipelineSettings)
};

// How far a block's stop reaches.
enum class Stop : std::uint8_t {
    none,
    file,  // the rest of its input is left out; the next input is read
    run,   // nothing after it is written
};

// How far trouble stops the run, as the record policy says: the rest of its
// input, or everything.
[[nodiscard]] constexpr Stop stop_of(neldec_records::Trouble trouble) noexcept {
    return neldec_records::stop_for(trouble) == neldec_records::TroubleStop::run ? Stop::run : Stop::file;
}

// A message for standard error, written once the first `at` bytes of the
// block's output are.
struct Note {
    std::size_t at;
    std::string text;  // without "nelfp: " and the line end
};

// What a block comes to.
struct BlockResult {
    TextBuffer out;             // for standard output
    std::vector<Note> notes;    // in the order of `at`
    std::uint64_t records = 0;  // taken: for --progress and the limit
    unsigned flags = 0;         // what the command met, its own bits
    Stop stop = Stop::none;
};

// What the blocks of a run meet: bit 0 is each command's own (an invalid
// record, a number that cannot be encoded, a failed check); trouble is
// every command's, and the pipeline's.
enum : unsigned {
    met_trouble = 1U << 1U,
};

// The message for memory that could not be had, and whether a block's
// formatting met it (its message is then said in its turn).
inline constexpr std::string_view out_of_memory = "out of memory";
[[nodiscard]] bool ran_out_of_memory() noexcept;

// A message at the end of the output so far.
void add_note(BlockResult& result, std::initializer_list<std::string_view> parts);

// Formats a block. Called on any thread, for blocks of any input at once:
// it reads only the block and what stays the same for the whole run.
using BlockWork = std::function<void(const Block&, BlockResult&)>;

struct PipelineSettings {
    // 1: every block formatted on the reading thread as it is handed over.
    // Threads are started as blocks need them; where no more can be had,
    // the run goes on with those it has, or with the reading thread alone.
    unsigned threads = 1;
    // Every line written out at once, with a write of its own.
    bool line_buffered = false;
    // Records to take from each input, for an input whose reader cannot
    // count them: a block that reaches the limit is formatted once more,
    // by the thread that writes it, with Block::limit set to what is left;
    // it then takes at most that many records and looks at nothing after
    // the last one.
    std::uint64_t records_per_file = no_limit;
};

// When no thread is writing, the worker that formats the block next in
// line writes it, and every one after it formatted by then, while the
// reading thread goes on reading. The reading thread writes only what it
// makes itself, and with one thread everything.
class Pipeline {
public:
    Pipeline(const PipelineSettings& settings, BlockWork work);
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;
    Pipeline(Pipeline&&) = delete;
    Pipeline& operator=(Pipeline&&) = delete;

    // The block being filled. Its bytes are what the last submit() left.
    [[nodiscard]] Block& block() noexcept {
        return slots_[filling_].block;
    }

    // Hands over the first `size` bytes of block() to be formatted and
    // written in turn; the bytes after them begin the next block(), of the
    // same file, whose line and offset the caller sets.
    void submit(std::size_t size);

    // The result of block(), for the reading thread to fill itself, and
    // to hand over as it is, in place of block()'s bytes: written in turn
    // after everything handed over so far.
    [[nodiscard]] BlockResult& result() noexcept {
        return slots_[filling_].result;
    }
    void submit_result();

    // A message made by the reading thread, handed over as a result.
    void submit_note(std::initializer_list<std::string_view> parts, unsigned flags, Stop stop);

    // Writes out everything handed over, then flushes standard output.
    void drain();

    // The reading thread is about to wait for input: what it handed over
    // is written out as it is formatted, and flushed once all of it is,
    // while the reading thread waits; until input_came().
    void input_waits();
    void input_came();

    // Whether anything handed over or written is not out yet.
    [[nodiscard]] bool pending();

    // Nothing more will be written: a block stopped the run, or a write
    // failed.
    [[nodiscard]] bool stopped() const noexcept {
        return stopped_.load(std::memory_order_relaxed);
    }
    // Nothing more of input `file` will be written.
    [[nodiscard]] bool file_done(std::size_t file) const noexcept {
        return stopped() || done_file_.load(std::memory_order_relaxed) == file + 1;
    }
    // The flags of every block written.
    [[nodiscard]] unsigned flags() const noexcept {
        return flags_.load(std::memory_order_relaxed);
    }

private:
    enum class State : std::uint8_t {
        free,
        queued,     // for a worker to take
        working,    // being formatted
        formatted,  // done, to be written
        ready,      // made by the reading thread, to be written
    };
    struct Slot {
        Block block;
        BlockResult result;
        State state = State::free;
    };

    Slot& slot(std::uint64_t sequence) noexcept;
    bool start_worker();
    void format(Slot& s);
    void advance_filling() noexcept;
    Slot& make_room(std::unique_lock<std::mutex>& lock);
    void write_in_turn(std::unique_lock<std::mutex>& lock);
    void write_result(Slot& s);
    void write_text(std::string_view text);
    void work_loop();

    PipelineSettings settings_;
    BlockWork work_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    // Sequence numbers: blocks written, blocks handed over (the one being
    // filled is number `submitted_`), and blocks taken by a worker.
    std::uint64_t written_ = 0;
    std::uint64_t submitted_ = 0;
    std::uint64_t taken_ = 0;
    std::size_t filling_ = 0;  // the slot of block number `submitted_`
    std::vector<std::thread> workers_;
    unsigned idle_ = 0;
    bool quit_ = false;
    bool cancelled_ = false;
    bool writing_ = false;  // a thread is writing: the others leave it to it
    bool flush_when_idle_ = false;
    std::condition_variable work_ready_;
    std::condition_variable room_;  // the reading thread waits here for a slot
    // The writer's own, passed from one writer to the next.
    bool file_seen_ = false;
    std::uint64_t current_file_ = 0;
    std::uint64_t left_in_file_ = no_limit;
    // Read by the reading thread as the writers change them.
    std::atomic<bool> stopped_ = false;
    std::atomic<std::uint64_t> done_file_ = 0;  // the last input done, plus one; 0 for none
    std::atomic<unsigned> flags_ = 0;
    std::atomic<bool> unflushed_ = false;
};

// The threads to use when none are asked for: the processors this process
// may run on, at most max_default_threads.
inline constexpr unsigned max_default_threads = 16;
[[nodiscard]] unsigned default_threads();

// How many records (or lines) a block holds at most, when each may write
// up to `room` bytes: blocks are kept to about 2 MiB of output, and to
// 16384 records, or fewer when NELFP_BLOCK_RECORDS says so (which tests
// set, so that small inputs cross many block edges).
[[nodiscard]] std::size_t block_records(std::size_t room);

// The most input bytes a block of lines holds.
inline constexpr std::size_t block_bytes = std::size_t{1} << 20U;

}  // namespace nelfp
