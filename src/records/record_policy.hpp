#pragma once

// The record policy: where the records of an input lie (byte order, skip,
// stride, count), what an input that ends inside a record is, and the names
// the front ends accept for their choices. nelfp, the page and the Python
// module all decide these here, so that the same input gives the same
// records and the same errors everywhere.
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

// The names the front ends take for their choices, each list in the
// order help texts give it.
//   byte orders: chl clh hlc lhc hcl lch;  formats: fixed shortest exact;
//   roundings: nearest down up toward-zero (toward_zero, the library's
//   name, is taken too);
//   what a stream of records does with an invalid one: fail mark skip;
//   what an array of values holds for an invalid one: nan zero mask.
enum class InvalidRecords : std::uint8_t { fail, mark, skip };
enum class InvalidValues : std::uint8_t { nan, zero, mask };
extern const std::array<std::string_view, 3> invalid_records_names;
extern const std::array<std::string_view, 3> invalid_values_names;

[[nodiscard]] bool byte_order_named(std::string_view name, neldec::ByteOrder& order) noexcept;
[[nodiscard]] bool text_format_named(std::string_view name, neldec::TextFormat& format) noexcept;
[[nodiscard]] bool rounding_named(std::string_view name, neldec::Rounding& rounding) noexcept;
[[nodiscard]] bool invalid_records_named(std::string_view name, InvalidRecords& mode) noexcept;
[[nodiscard]] bool invalid_values_named(std::string_view name, InvalidValues& mode) noexcept;

// "chl, clh, hlc, lhc, hcl or lch", for messages that list the names.
inline constexpr std::string_view byte_order_list = "chl, clh, hlc, lhc, hcl or lch";
inline constexpr std::string_view text_format_list = "fixed, shortest or exact";
inline constexpr std::string_view rounding_list = "nearest, down, up or toward-zero";
inline constexpr std::string_view invalid_records_list = "fail, mark or skip";
inline constexpr std::string_view invalid_values_list = "nan, zero or mask";

}  // namespace neldec_records
