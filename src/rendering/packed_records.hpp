#pragma once

// A run of packed records, for the CSV rows and JSON lines written a run at
// a time, and the offsets of its records counted up as digits.
#include <neldec/three_byte_value.hpp>

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <system_error>

namespace neldec_rendering {

// Records `stride` bytes apart from `bytes` on, in `order`, at input
// offsets `offset_step` apart from `offset` on; each one's row, or with
// skip_invalid the valid ones'.
struct PackedRecords {
    const std::uint8_t* bytes;
    std::size_t stride;
    neldec::ByteOrder order;
    std::uint64_t offset;
    std::uint64_t offset_step;
    std::span<const neldec::DecodeResult> results;
    bool skip_invalid;
};

// A number as its decimal digits, which end at digits[20], with room for a
// copy of 20 bytes from its first: the offsets of a run go up by a step, and
// adding to the digits costs less than writing each number anew.
struct CountedDigits {
    std::array<char, 40> digits;
    std::size_t first;
};

inline constexpr std::size_t counted_end = 20;

[[nodiscard]] inline CountedDigits counted_digits(std::uint64_t n) noexcept {
    CountedDigits c{};
    c.digits.fill('0');
    c.first = counted_end;
    do {
        c.digits.at(--c.first) = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    return c;
}

inline void count_up(CountedDigits& c, std::uint64_t step) noexcept {
    for (std::size_t at = counted_end; step != 0;) {
        --at;
        const std::uint64_t sum = static_cast<std::uint64_t>(c.digits.at(at) - '0') + step;
        c.digits.at(at) = static_cast<char>('0' + sum % 10);
        step = sum / 10;
        c.first = at < c.first ? at : c.first;
    }
}

// Writes the digits at `out`, in one copy of 20 bytes: 20 must have room.
[[nodiscard]] inline char* put_counted(char* out, const CountedDigits& c) noexcept {
    std::memcpy(out, c.digits.data() + c.first, counted_end);
    return out + (counted_end - c.first);
}

// Writes the rows of a run into [first, last), as std::to_chars does, each
// by write(out, put_offset, encoding, result) in `room` characters, its
// offset written by put_offset(out), which returns its end.
template <class WriteRow>
[[nodiscard]] std::to_chars_result write_packed_rows(char* first, char* last, std::size_t room,
                                                     const PackedRecords& run, WriteRow write) noexcept {
    if (static_cast<std::size_t>(last - first) / room < run.results.size()) {
        return {last, std::errc::value_too_large};
    }
    CountedDigits offset = counted_digits(run.offset);
    const auto put_offset = [&offset](char* out) { return put_counted(out, offset); };
    for (std::size_t i = 0; i < run.results.size(); ++i) {
        const neldec::DecodeResult result = run.results[i];
        if (result.valid || !run.skip_invalid) {
            first = write(first, put_offset, neldec::read_record(run.bytes + i * run.stride, run.order), result);
        }
        count_up(offset, run.offset_step);
    }
    return {first, std::errc{}};
}

}  // namespace neldec_rendering
