/*
 * Appends decoded bytes to r.bytes and describes them as runs of start, size and times, or queues
 * them in r.held while the radices still possible disagree. hold_or_give() takes bytes in,
 * release() empties the queue from its front as the radices narrow, and both hand over through
 * give(). given() and take_back() go around a line's reading, so that a refused line leaves no
 * bytes or runs behind.
 */
#include "held_bytes.hpp"

#include <algorithm>

#include "dump_forms/lines.hpp"
#include "dump_radix.hpp"

namespace neldec_records::dump {
namespace {

// What the reader holds while the radix is open, at most.
constexpr std::size_t held_lines_at_most = 4096;
constexpr std::size_t held_bytes_at_most = std::size_t{1} << 20U;
// A '*' of many repeats is given as copies of its line filling about this
// many bytes, repeated.
constexpr std::size_t repeat_block = std::size_t{1} << 16U;

void add_run(DumpReader& r, std::size_t start, std::size_t size, std::uint64_t times) {
    // Only runs given once are joined: 16 bytes at 0 and 16 more at 16 become one run of 32. A
    // repeated run stays apart, as its count would apply to the added bytes too.
    if (times == 1 && !r.runs.empty() && r.runs.back().times == 1 &&
        r.runs.back().start + r.runs.back().size == start) {
        r.runs.back().size += size;
    } else {
        r.runs.push_back({start, size, times});
    }
}

bool may_give(const DumpReader& r) noexcept {
    return r.first == DumpReader::First::none && (!r.settings.offsets_shown || origin_settled(r));
}

}  // namespace

void give(DumpReader& r, std::span<const std::uint8_t> bytes, std::uint64_t times, std::uint64_t line) {
    if (bytes.empty() || times == 0) {
        return;
    }
    const std::size_t copies =
        static_cast<std::size_t>(std::min<std::uint64_t>(times, std::max<std::size_t>(1, repeat_block / bytes.size())));
    const std::size_t start = r.bytes.size();
    r.bytes.resize(start + copies * bytes.size());
    std::copy(bytes.begin(), bytes.end(), r.bytes.begin() + static_cast<std::ptrdiff_t>(start));
    for (std::size_t k = 1; k < copies; ++k) {
        std::copy_n(r.bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.size(),
                    r.bytes.begin() + static_cast<std::ptrdiff_t>(start + k * bytes.size()));
    }
    add_run(r, start, copies * bytes.size(), times / copies);
    if (const std::uint64_t left = times % copies; left != 0) {
        add_run(r, start, bytes.size(), left);
    }
    r.last_line = line;
}

void extend_runs(DumpReader& r, std::size_t start, std::uint64_t line) {
    add_run(r, start, r.bytes.size() - start, 1);
    r.last_line = line;
}

bool origin_settled(const DumpReader& r) noexcept {
    return !r.have_offset || agree(r.radices, r.first_offset);
}

void note_origin(DumpReader& r) {
    // Plain lists and od_characters need no offset and start at 0; other forms wait for a first
    // offset on which the radices left agree.
    r.origin_known =
        r.form == DumpForm::plain || r.form == DumpForm::od_characters || (r.have_offset && origin_settled(r));
    r.origin = r.origin_known && r.have_offset ? r.first_offset[any_radix(r.radices)] : 0;
}

void release(DumpReader& r) {
    note_origin(r);
    if (!may_give(r)) {
        return;
    }
    std::size_t given = 0;
    for (; given < r.held.size() && agree(r.radices, r.held[given].times); ++given) {
        const HeldBytes& h = r.held[given];
        give(r, std::span(r.held_bytes).subspan(h.start, h.size), h.times[any_radix(r.radices)], h.line);
    }
    r.held.erase(r.held.begin(), r.held.begin() + static_cast<std::ptrdiff_t>(given));
    // Held entries point into held_bytes by index, so the bytes stay until the last entry has
    // gone.
    if (r.held.empty()) {
        r.held_bytes.clear();
        r.open_offset.clear();
    }
}

DumpProblem hold_or_give(DumpReader& r, std::span<const std::uint8_t> bytes, const std::array<std::uint64_t, 3>& times,
                         std::uint64_t line) {
    // While anything is held, even a line whose count is settled queues behind it, or the bytes
    // would come out of order.
    if (r.held.empty() && may_give(r) && agree(r.radices, times)) {
        give(r, bytes, times[any_radix(r.radices)], line);
        return {};
    }
    if (r.held.size() >= held_lines_at_most || r.held_bytes.size() + bytes.size() > held_bytes_at_most) {
        DumpProblem p = problem(
            line, {}, "the offsets have not shown whether they are " + radices_text(r.radices) + " by this line");
        p.radix_open = true;
        return p;
    }
    r.held.push_back({r.held_bytes.size(), bytes.size(), times, line});
    r.held_bytes.insert(r.held_bytes.end(), bytes.begin(), bytes.end());
    return {};
}

Given given(const DumpReader& r) noexcept {
    return {r.bytes.size(), r.runs.size(), r.runs.empty() ? 0 : r.runs.back().size, r.last_line};
}

void take_back(DumpReader& r, const Given& before) {
    r.bytes.resize(before.bytes);
    r.runs.resize(before.runs);
    if (!r.runs.empty()) {
        // The line taken back may have grown the last run kept instead of adding one, so cutting
        // the list is not enough.
        r.runs.back().size = before.last_run;
    }
    r.last_line = before.last_line;
}

}  // namespace neldec_records::dump
