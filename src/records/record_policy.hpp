#pragma once

// The record policy: where the records of an input lie (byte order, skip,
// stride, count), what an input that ends inside a record is, how far each
// kind of trouble stops a run, and the names the front ends accept for their
// choices. nelfp, the page and the Python module all decide these here, so
// that the same input gives the same records and the same errors everywhere.
//
// Records are taken from blocks of bytes as they come (RecordCursor), or
// planned over a whole buffer at once (plan_records); both follow the same
// rules: record k starts at skip + k * stride, counts when its three bytes
// are there, and at most `count` are taken. An input that ends one or two
// bytes into a record that the count still wants is an error, after the
// records before it; one that ends before the skip is done is one too.
#include <neldec/number_text.hpp>
#include <neldec/three_byte_encoding.hpp>
#include <neldec/three_byte_value.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace neldec_records {

inline constexpr std::uint64_t no_limit = std::numeric_limits<std::uint64_t>::max();

struct Layout {
    neldec::ByteOrder order = neldec::ByteOrder::control_high_low;
    std::uint64_t skip = 0;          // bytes before the first record
    std::uint64_t stride = 3;        // from one record's start to the next, at least 3
    std::uint64_t count = no_limit;  // the most records taken; 0 takes none
};

// What is wrong with a layout, or empty: only a stride below 3 is.
[[nodiscard]] std::string_view layout_problem(const Layout& layout) noexcept;

// How an input ended, for one that did not end well.
struct EndProblem {
    enum class Kind : std::uint8_t { none, partial_record, short_of_skip };
    Kind kind = Kind::none;
    std::uint64_t at = 0;     // partial_record: the cut record's position; short_of_skip: the input's size
    std::uint64_t bytes = 0;  // partial_record: the bytes it has, 1 or 2
};

// "partial record of 2 bytes at offset 18, at the end" or "skip 10 is past
// the end of the 7 bytes". `origin` is added to the positions: the offset
// of the input's first byte (a dump's first offset); without it the offset
// is left out.
[[nodiscard]] std::string describe(const EndProblem& problem, const Layout& layout,
                                   std::optional<std::uint64_t> origin = 0);

// The records of a whole buffer of `size` bytes.
struct RecordPlan {
    std::uint64_t records = 0;  // whole records to decode, at skip + k * stride
    EndProblem problem;         // how the buffer ends, after those records
};

[[nodiscard]] RecordPlan plan_records(std::uint64_t size, const Layout& layout) noexcept;

// A run of records inside one block: record k of the run starts at
// bytes[k * stride], and is at position first + k * stride of the input.
struct RecordRun {
    std::span<const std::uint8_t> bytes;
    std::uint64_t records;
    std::uint64_t first;
};

// Records taken from an input fed in blocks of any size, a record cut by a
// block's end kept until the next block completes it.
struct RecordCursor {
    Layout layout;
    std::uint64_t position = 0;  // the input's bytes fed so far
    std::uint64_t next = 0;      // the position of the next record's first byte
    std::uint64_t left = 0;      // records still to take
    std::array<std::uint8_t, 3> cut{};
    std::uint8_t cut_size = 0;             // bytes of the record at `next` held in `cut`
    std::array<std::uint8_t, 3> joined{};  // the cut record once a block completes it
};

[[nodiscard]] RecordCursor start_records(const Layout& layout) noexcept;

// Whether the cursor wants more input: false once `count` records are taken.
[[nodiscard]] constexpr bool wants_more(const RecordCursor& cursor) noexcept {
    return cursor.left != 0;
}

// The records that the next block of input completes, in order: at most
// two runs, the first one a record that an earlier block began (its bytes
// in the cursor, so valid until the next call). Decoding them is the
// caller's.
struct RecordRuns {
    std::array<RecordRun, 2> runs{};
    std::size_t size = 0;
};

[[nodiscard]] RecordRuns take_records(RecordCursor& cursor, std::span<const std::uint8_t> block) noexcept;

// The library's layout for a run, whose records neldec::decode_records then
// reads from run.bytes: a stride of more than the run's bytes only matters
// to a run of one record, which is given the stride 3.
[[nodiscard]] constexpr neldec::RecordLayout run_layout(const RecordRun& run, const Layout& layout) noexcept {
    return {layout.order, run.records > 1 ? static_cast<std::size_t>(layout.stride) : std::size_t{3}};
}

// Of a block repeated `times` times (a dump's '*' line), how many repeats
// from the cursor's position on hold no record: they are passed over at
// once, the position moved past them.
[[nodiscard]] std::uint64_t pass_repeats(RecordCursor& cursor, std::size_t size, std::uint64_t times) noexcept;

// After the last block: how the input ended.
[[nodiscard]] EndProblem finish_records(const RecordCursor& cursor) noexcept;

// The trouble an input can meet, and how far it stops. Each is reported
// and gives the exit status 2. Trouble in an input ends that input, after
// its records before the trouble: nothing after it can be proven to be
// where it seems (a line's number, a record's offset), and the run goes
// on with the next input, as grep and cat do. A failed write ends the run:
// nothing more can be written.
enum class Trouble : std::uint8_t {
    unopened,          // a missing file, a directory: nothing of it is read
    read_error,        // a read failed
    line_too_long,     // a line of text longer than longest_line
    malformed_record,  // a line or a dump line that is no record
    partial_record,    // the input ends inside a record, or before the skip
    write_failed,      // standard output lost what was written
};
enum class TroubleStop : std::uint8_t { input, run };

[[nodiscard]] constexpr TroubleStop stop_for(Trouble trouble) noexcept {
    return trouble == Trouble::write_failed ? TroubleStop::run : TroubleStop::input;
}

// "line longer than 4096 bytes"
[[nodiscard]] std::string line_too_long_text();

// The hints a front end adds to a problem, each in its own user's words:
// packed_hint("try --binary") is " (this looks like packed bytes: try
// --binary)", for input that looks like packed records read as text;
// radix_hint("--offsets=o, d or x") is " (--offsets=o, d or x states the
// offsets' radix)", for a dump whose offsets never show their radix.
[[nodiscard]] std::string packed_hint(std::string_view remedy);
[[nodiscard]] std::string radix_hint(std::string_view how);

// The names the front ends take for their choices: the library's names
// (neldec::name_of, neldec::byte_order_named and the like), and the
// policy's own for what is done with an invalid record (by a stream of
// records, InvalidRecords; in an array of values, InvalidValues), each list
// in the order help texts give it.
enum class InvalidRecords : std::uint8_t { fail, mark, skip };
enum class InvalidValues : std::uint8_t { nan, zero, mask };
extern const std::array<std::string_view, 3> invalid_records_names;
extern const std::array<std::string_view, 3> invalid_values_names;

[[nodiscard]] bool byte_order_named(std::string_view name, neldec::ByteOrder& order) noexcept;
[[nodiscard]] bool text_format_named(std::string_view name, neldec::TextFormat& format) noexcept;
[[nodiscard]] bool rounding_named(std::string_view name, neldec::Rounding& rounding) noexcept;
[[nodiscard]] bool invalid_records_named(std::string_view name, InvalidRecords& mode) noexcept;
[[nodiscard]] bool invalid_values_named(std::string_view name, InvalidValues& mode) noexcept;

// "unknown byte order 'CHL' (chl, clh, hlc, lhc, hcl or lch)": the words
// of every front end for a name that is none of its list. `name` as the
// front end shows input.
[[nodiscard]] std::string unknown_name(std::string_view what, std::string_view name, std::string_view list);

// "chl, clh, hlc, lhc, hcl or lch", for messages that list the names, made
// from the lists themselves; a rounding as a command line spells it,
// toward-zero.
[[nodiscard]] std::string_view byte_order_list();
[[nodiscard]] std::string_view text_format_list();
[[nodiscard]] std::string_view rounding_list();
[[nodiscard]] std::string_view invalid_records_list();
[[nodiscard]] std::string_view invalid_values_list();

}  // namespace neldec_records
