#include "record_policy.hpp"

#include <algorithm>
#include <cstring>

namespace neldec_records {
namespace {

// a + b, or the largest position when that does not fit: a record there is
// past any input.
constexpr std::uint64_t add(std::uint64_t a, std::uint64_t b) noexcept {
    return a > no_limit - b ? no_limit : a + b;
}

// The whole records of `size` bytes at `stride`: a record counts when its
// three bytes are there, even if the rest of its stride is not.
constexpr std::uint64_t whole_records(std::uint64_t size, std::uint64_t stride) noexcept {
    return size < 3 ? 0 : (size - 3) / stride + 1;
}

template <typename Enum, std::size_t size>
bool find_name(const std::array<std::string_view, size>& names, std::string_view name, Enum& value) noexcept {
    const auto* const found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) {
        return false;
    }
    value = static_cast<Enum>(found - names.begin());
    return true;
}

}  // namespace

std::string_view layout_problem(const Layout& layout) noexcept {
    return layout.stride < 3 ? "the stride is at least 3, the bytes of one record" : std::string_view{};
}

std::string describe(const EndProblem& problem, const Layout& layout, std::optional<std::uint64_t> origin) {
    switch (problem.kind) {
    case EndProblem::Kind::partial_record:
        return "partial record of " + std::string(problem.bytes == 1 ? "1 byte" : "2 bytes") +
               (origin ? " at offset " + std::to_string(add(*origin, problem.at)) : std::string()) + ", at the end";
    case EndProblem::Kind::short_of_skip:
        return "skip " + std::to_string(layout.skip) + " is past the end of the " + std::to_string(problem.at) +
               (problem.at == 1 ? " byte" : " bytes");
    case EndProblem::Kind::none:
        break;
    }
    return {};
}

RecordPlan plan_records(std::uint64_t size, const Layout& layout) noexcept {
    if (layout.count == 0) {
        return {0, {}};
    }
    if (size < layout.skip) {
        return {0, {EndProblem::Kind::short_of_skip, size, 0}};
    }
    const std::uint64_t records = whole_records(size - layout.skip, layout.stride);
    if (records >= layout.count) {
        return {layout.count, {}};
    }
    // The record after the last whole one: cut when the input ends inside
    // its three bytes, none when it ends before it or in the gap before it.
    const std::uint64_t next =
        records == 0 ? layout.skip : add(layout.skip + (records - 1) * layout.stride, layout.stride);
    if (next < size) {
        return {records, {EndProblem::Kind::partial_record, next, size - next}};
    }
    return {records, {}};
}

RecordCursor start_records(const Layout& layout) noexcept {
    RecordCursor cursor;
    cursor.layout = layout;
    cursor.next = layout.skip;
    cursor.left = layout.count;
    return cursor;
}

RecordRuns take_records(RecordCursor& cursor, std::span<const std::uint8_t> block) noexcept {
    RecordRuns taken;
    const std::uint64_t begin = cursor.position;
    const std::uint64_t end = cursor.position + block.size();
    cursor.position = end;
    const std::uint64_t stride = cursor.layout.stride;
    if (cursor.left == 0) {
        return taken;
    }
    if (cursor.cut_size != 0) {
        const std::size_t wanted = std::min<std::size_t>(3U - cursor.cut_size, block.size());
        std::memcpy(cursor.cut.data() + cursor.cut_size, block.data(), wanted);
        cursor.cut_size = static_cast<std::uint8_t>(cursor.cut_size + wanted);
        if (cursor.cut_size < 3) {
            return taken;
        }
        cursor.joined = cursor.cut;  // the block may end in a cut record of its own
        taken.runs[taken.size++] = {cursor.joined, 1, cursor.next};
        cursor.cut_size = 0;
        cursor.next = add(cursor.next, stride);
        if (--cursor.left == 0) {
            return taken;
        }
    }
    if (cursor.next >= end) {
        return taken;
    }
    const std::span<const std::uint8_t> rest = block.subspan(static_cast<std::size_t>(cursor.next - begin));
    const std::uint64_t records = std::min(whole_records(rest.size(), stride), cursor.left);
    if (records != 0) {
        taken.runs[taken.size++] = {rest, records, cursor.next};
        cursor.left -= records;
        cursor.next = add(cursor.next + (records - 1) * stride, stride);
    }
    if (cursor.left != 0 && cursor.next < end) {
        // Fewer than three bytes of the next record are here.
        cursor.cut_size = static_cast<std::uint8_t>(end - cursor.next);
        std::memcpy(cursor.cut.data(), block.data() + (cursor.next - begin), cursor.cut_size);
    }
    return taken;
}

std::uint64_t pass_repeats(RecordCursor& cursor, std::size_t size, std::uint64_t times) noexcept {
    if (cursor.left == 0 || cursor.cut_size != 0 || size == 0 || cursor.next <= cursor.position) {
        return 0;
    }
    // Whole repeats before the next record's first byte.
    const std::uint64_t passed = std::min(times, (cursor.next - cursor.position) / size);
    cursor.position += passed * size;
    return passed;
}

EndProblem finish_records(const RecordCursor& cursor) noexcept {
    if (cursor.left == 0) {
        return {};
    }
    if (cursor.cut_size != 0) {
        return {EndProblem::Kind::partial_record, cursor.next, cursor.cut_size};
    }
    if (cursor.position < cursor.layout.skip) {
        return {EndProblem::Kind::short_of_skip, cursor.position, 0};
    }
    return {};
}

bool byte_order_named(std::string_view name, neldec::ByteOrder& order) noexcept {
    return neldec::byte_order_named(name, order);
}

bool text_format_named(std::string_view name, neldec::TextFormat& format) noexcept {
    return neldec::text_format_named(name, format);
}

bool rounding_named(std::string_view name, neldec::Rounding& rounding) noexcept {
    // The command line's spelling, with a hyphen, and the library's.
    return neldec::rounding_named(name == "toward-zero" ? "toward_zero" : name, rounding);
}

const std::array<std::string_view, 3> invalid_records_names = {"fail", "mark", "skip"};
const std::array<std::string_view, 3> invalid_values_names = {"nan", "zero", "mask"};

bool invalid_records_named(std::string_view name, InvalidRecords& mode) noexcept {
    return find_name(invalid_records_names, name, mode);
}

bool invalid_values_named(std::string_view name, InvalidValues& mode) noexcept {
    return find_name(invalid_values_names, name, mode);
}

}  // namespace neldec_records
