// The npm package's entry points into the library, the record policy, the
// readers and the rendering layer: the package's JavaScript checks the
// types of its arguments and shapes the answers, and decides nothing else.
#include "package_exports.hpp"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#else
#define EMSCRIPTEN_KEEPALIVE
#endif

#include <neldec/explanation.hpp>
#include <neldec/hex_text.hpp>
#include <neldec/number_text.hpp>
#include <neldec/three_byte_encoding.hpp>
#include <neldec/three_byte_value.hpp>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/hex_dump.hpp"
#include "records/record_line.hpp"
#include "records/record_policy.hpp"
#include "rendering/explanation.hpp"
#include "rendering/hex.hpp"
#include "rendering/json.hpp"

namespace {

using neldec_rendering::JsonArray;
using neldec_rendering::JsonObject;

std::string& answer() {
    static std::string text;
    return text;
}

std::string& fault() {
    static std::string text;
    return text;
}

const char* give(std::string json) {
    answer() = std::move(json);
    return answer().c_str();
}

// The fault's code is the name the package's error carries: the library's
// encode statuses, the record policy's ends of input, and the package's
// own words for arguments and malformed lines.
enum class Thrown : std::uint8_t { type_error, range_error };

void set_fault(std::string_view code, Thrown type, std::string_view message, std::uint64_t line = 0) {
    std::string json;
    JsonObject o(json);
    o.text("code", code).text("type", type == Thrown::type_error ? "TypeError" : "RangeError").text("message", message);
    if (line != 0) {
        o.number("line", line);
    }
    o.close();
    fault() = std::move(json);
}

// Input as a message quotes it: control bytes and bytes beyond ASCII as
// \xHH, a long token cut.
std::string quoted(std::string_view text) {
    constexpr std::size_t longest = 40;
    constexpr std::string_view digits = "0123456789ABCDEF";
    std::string out = "'";
    for (const char c : text.substr(0, longest)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            out.append("\\x").append(1, digits[byte >> 4U]).append(1, digits[byte & 0xFU]);
        } else {
            out += c;
        }
    }
    out.append(text.size() > longest ? "...'" : "'");
    return out;
}

// Input as a message shows it, without the quotes.
std::string shown(std::string_view text) {
    const std::string q = quoted(text);
    return q.substr(1, q.size() - 2);
}

template <typename Value>
bool named_choice(std::string_view what, std::string_view name, std::string_view list,
                  bool (*named)(std::string_view, Value&) noexcept, Value& value) {
    if (named(name, value)) {
        return true;
    }
    set_fault("invalid_option", Thrown::range_error, neldec_records::unknown_name(what, shown(name), list));
    return false;
}

// A whole number of bytes or records, which the caller has checked; one of
// 2^64 or more means what the largest does, for any input.
std::uint64_t whole(double value) {
    return value >= 18446744073709551616.0 ? neldec_records::no_limit : static_cast<std::uint64_t>(value);
}

// A count below 0 is every record.
bool layout_of(std::string_view order, double skip, double stride, double count, neldec_records::Layout& layout) {
    if (!named_choice("byte order", order, neldec_records::byte_order_list(), neldec_records::byte_order_named,
                      layout.order)) {
        return false;
    }
    layout.skip = whole(skip);
    layout.stride = whole(stride);
    layout.count = count < 0 ? neldec_records::no_limit : whole(count);
    if (const std::string_view problem = neldec_records::layout_problem(layout); !problem.empty()) {
        set_fault("invalid_option", Thrown::range_error,
                  "invalid stride " + std::to_string(layout.stride) + ": " + std::string(problem));
        return false;
    }
    return true;
}

// The record policy's word for how an input ended.
std::string_view end_code(neldec_records::EndProblem::Kind kind) {
    return kind == neldec_records::EndProblem::Kind::partial_record ? "partial_record" : "short_of_skip";
}

struct Records {
    std::vector<float> values;
    std::vector<std::uint8_t> valid;
};

// Sets the values of invalid records to NaN, the quiet one.
void mark_invalid(float* values, const std::uint8_t* valid, std::size_t n) {
    constexpr std::uint32_t nan = 0x7FC00000;
    static_assert(sizeof(float) == sizeof(std::uint32_t) && std::numeric_limits<float>::is_iec559);
    std::size_t i = 0;
#if defined(__wasm_simd128__)
    // Sixteen a step: the flags, 0 or 1, negated into masks and widened to
    // their values' lanes (the compiler's own loop takes four).
    for (; i + 16 <= n; i += 16) {
        const v128_t masks = wasm_i8x16_neg(wasm_v128_load(valid + i));
        const v128_t low = wasm_i16x8_extend_low_i8x16(masks);
        const v128_t high = wasm_i16x8_extend_high_i8x16(masks);
        const std::array<v128_t, 4> keep = {wasm_i32x4_extend_low_i16x8(low), wasm_i32x4_extend_high_i16x8(low),
                                            wasm_i32x4_extend_low_i16x8(high), wasm_i32x4_extend_high_i16x8(high)};
        for (std::size_t k = 0; k < keep.size(); ++k) {
            float* four = values + i + 4 * k;
            wasm_v128_store(four, wasm_v128_bitselect(wasm_v128_load(four), wasm_i32x4_splat(nan), keep[k]));
        }
    }
#endif
    // Bit operations rather than a select, which WebAssembly compiles to a
    // branch: half of random records are invalid.
    for (; i < n; ++i) {
        const std::uint32_t keep = 0U - static_cast<std::uint32_t>(valid[i]);
        std::uint32_t bits = 0;
        std::memcpy(&bits, values + i, sizeof bits);
        bits = (bits & keep) | (nan & ~keep);
        std::memcpy(values + i, &bits, sizeof bits);
    }
}

// Decodes records into values and valid flags, NaN where a record is
// invalid, a cache-sized run at a time so that the values are still in
// cache when the invalid ones are set.
void decode_into(std::span<const std::uint8_t> bytes, std::size_t records, const neldec::RecordLayout& layout,
                 float* values, std::uint8_t* valid) {
    constexpr std::size_t run = 8192;
    for (std::size_t start = 0; start < records; start += run) {
        const std::size_t n = std::min(run, records - start);
        static_cast<void>(neldec::decode_records(bytes.subspan(start * layout.stride), layout,
                                                 std::span(values + start, n), std::span(valid + start, n)));
        mark_invalid(values + start, valid + start, n);
    }
}

// decode's plan, from neldec_npm_decode_plan to its runs: where the first
// record starts, and the layout from there.
struct DecodePlan {
    std::size_t first = 0;
    neldec::RecordLayout layout;
};

DecodePlan& decode_plan() {
    static DecodePlan plan;
    return plan;
}

// Decodes a run of records onto the end of `out`.
void append_run(Records& out, std::span<const std::uint8_t> bytes, std::size_t records,
                const neldec::RecordLayout& layout) {
    const std::size_t start = out.values.size();
    out.values.resize(start + records);
    out.valid.resize(start + records);
    decode_into(bytes, records, layout, out.values.data() + start, out.valid.data() + start);
}

std::vector<std::uint8_t>& dump_bytes() {
    static std::vector<std::uint8_t> held;
    return held;
}

std::string_view view(const char* text, std::size_t size) {
    return {text, size};
}

const char* encode_answer(const neldec::EncodeResult& r, std::string_view shown) {
    if (r.status != neldec::EncodeStatus::ok) {
        const bool nan = r.status == neldec::EncodeStatus::not_a_number;
        set_fault(neldec::name_of(r.status), nan ? Thrown::type_error : Thrown::range_error,
                  quoted(shown) + (nan ? ": not a decimal number" : ": out of range"));
        return nullptr;
    }
    std::string json;
    JsonObject o(json);
    JsonArray(o.key("bytes")).number(r.encoding.control).number(r.encoding.high).number(r.encoding.low).close();
    o.number("value", r.value).text("hex", neldec_rendering::hex_text(r.encoding, "")).close();
    return give(std::move(json));
}

template <typename Enum, std::size_t count>
void name_list(JsonObject& o, std::string_view key, const std::array<Enum, count>& values) {
    JsonArray list(o.key(key));
    for (const Enum value : values) {
        list.text(neldec::name_of(value));
    }
    list.close();
}

// A stream's input, read as nelfp decode reads --binary, --hex and text.
enum class Input : std::uint8_t { binary, hex, text };

// The most records a run gives: a dump's '*' line may stand for any number.
constexpr std::size_t longest_run = 1U << 16U;

struct Stream {
    Input input = Input::binary;
    neldec_records::Layout layout;
    neldec_records::RecordCursor cursor;
    neldec_records::DumpReader dump;
    Records out;
    std::uint64_t offset = 0;  // the first record's of the last run
    // The block handed over, until its records are all given.
    std::span<const std::uint8_t> block;
    bool fed = false;
    bool ended = false;
    // A hex dump: the run of dump.runs being given, and its repeats left.
    std::size_t run = 0;
    std::uint64_t repeats_left = 0;
    neldec_records::DumpProblem problem;
    // Text: the line so far (at most longest_line + 2 bytes of it), the
    // bytes of it before this block, its number and offset, and the records
    // of the block.
    std::string line;
    std::uint64_t line_bytes = 0;
    std::uint64_t line_number = 0;
    std::uint64_t line_offset = 0;
    std::vector<std::uint8_t> packed;
    // The fault that ends the reading, given after the records before it.
    std::string failed;
};

std::vector<std::unique_ptr<Stream>>& streams() {
    static std::vector<std::unique_ptr<Stream>> held;
    return held;
}

Stream* stream_of(int handle) {
    auto& all = streams();
    return handle >= 0 && static_cast<std::size_t>(handle) < all.size() ? all[static_cast<std::size_t>(handle)].get()
                                                                        : nullptr;
}

// Adds the runs of records a part of the input completes.
void add_runs(Stream& s, const neldec_records::RecordRuns& taken, std::uint64_t origin) {
    for (std::size_t r = 0; r < taken.size; ++r) {
        const neldec_records::RecordRun& run = taken.runs[r];
        if (s.out.values.empty()) {
            s.offset = origin + run.first;
        }
        append_run(s.out, run.bytes, static_cast<std::size_t>(run.records), neldec_records::run_layout(run, s.layout));
    }
}

int end_fault(const Stream& s, std::uint64_t line) {
    const neldec_records::EndProblem end = neldec_records::finish_records(s.cursor);
    if (end.kind == neldec_records::EndProblem::Kind::none) {
        return 0;
    }
    const bool dump = s.input == Input::hex;
    const std::optional<std::uint64_t> origin =
        !dump ? std::optional<std::uint64_t>(0) : (s.dump.origin_known ? std::optional(s.dump.origin) : std::nullopt);
    const std::string where = line != 0 ? "line " + std::to_string(line) + ": " : std::string();
    set_fault(end_code(end.kind), Thrown::range_error, where + neldec_records::describe(end, s.layout, origin), line);
    return -1;
}

// The message of a dump's problem, as nelfp words it after its place.
int dump_fault(const neldec_records::DumpProblem& p) {
    std::string message = "line " + std::to_string(p.line) + ": ";
    if (!p.token.empty()) {
        message.append(quoted(p.token)).append(": ");
    }
    message += p.what;
    if (p.radix_open) {
        message += neldec_records::radix_hint("the option offsets, o, d or x,");
    } else if (p.looks_packed) {
        message += neldec_records::packed_hint(R"(try input "binary")");
    }
    set_fault("malformed_dump", Thrown::range_error, message, p.line);
    return -1;
}

int binary_next(Stream& s) {
    if (!s.fed) {
        return 0;
    }
    if (s.ended) {
        return end_fault(s, 0);
    }
    add_runs(s, neldec_records::take_records(s.cursor, s.block), 0);
    return 0;
}

// The records of the dump's runs, at most longest_run of them.
void dump_records(Stream& s) {
    const neldec_records::DumpReader& dump = s.dump;
    while (s.run < dump.runs.size() && s.out.values.size() < longest_run && neldec_records::wants_more(s.cursor)) {
        const neldec_records::DumpRun& run = dump.runs[s.run];
        const std::span<const std::uint8_t> bytes(dump.bytes.data() + run.start, run.size);
        if (s.repeats_left == 0) {
            ++s.run;
            s.repeats_left = s.run < dump.runs.size() ? dump.runs[s.run].times : 0;
            continue;
        }
        if (const std::uint64_t passed = neldec_records::pass_repeats(s.cursor, bytes.size(), s.repeats_left);
            passed != 0) {
            s.repeats_left -= passed;
            continue;
        }
        add_runs(s, neldec_records::take_records(s.cursor, bytes), dump.origin);
        --s.repeats_left;
    }
}

int hex_next(Stream& s) {
    if (s.fed) {
        const std::string_view text(static_cast<const char*>(static_cast<const void*>(s.block.data())), s.block.size());
        s.problem = s.ended ? neldec_records::finish_dump(s.dump) : neldec_records::read_dump(s.dump, text);
        s.run = 0;
        s.repeats_left = s.dump.runs.empty() ? 0 : s.dump.runs.front().times;
    }
    dump_records(s);
    if (!s.out.values.empty() || !neldec_records::wants_more(s.cursor) || s.run < s.dump.runs.size()) {
        return 0;
    }
    if (!s.problem.empty()) {
        return dump_fault(s.problem);
    }
    return s.ended ? end_fault(s, s.dump.last_line) : 0;
}

// A line too long to be a record, at the line it shows in.
int too_long(const Stream& s) {
    const std::uint64_t line = s.line_number + 1;
    set_fault("line_too_long", Thrown::range_error,
              "line " + std::to_string(line) + ": " + neldec_records::line_too_long_text(), line);
    return -1;
}

// One whole line of text, its LF and a CR before it taken off: a record,
// nothing, or the end of the reading.
int text_line(Stream& s, std::string_view line) {
    if (line.size() > neldec_records::longest_line) {
        return too_long(s);
    }
    ++s.line_number;
    const neldec_records::RecordLine record = neldec_records::read_record_line(line);
    if (record.kind == neldec_records::LineKind::skipped) {
        return 0;
    }
    if (record.kind == neldec_records::LineKind::malformed) {
        set_fault("malformed_record", Thrown::range_error,
                  "line " + std::to_string(s.line_number) + ": " + quoted(neldec_records::without_comment(line)) +
                      ": not three hex bytes or six hex digits" +
                      (neldec_records::looks_packed(line) ? neldec_records::packed_hint(R"(try input "binary")")
                                                          : std::string()),
                  s.line_number);
        return -1;
    }
    if (s.packed.empty()) {
        s.offset = s.line_offset;
    }
    const neldec::Encoding e = record.encoding;
    s.packed.insert(s.packed.end(), {e.control, e.high, e.low});
    --s.cursor.left;
    return 0;
}

// The lines a block of text completes; a line is held, at most one byte
// longer than the longest a CR LF line may be, until its LF comes.
int text_lines(Stream& s, std::string_view text) {
    for (std::size_t at = 0; at < text.size() && neldec_records::wants_more(s.cursor);) {
        const std::size_t end = text.find('\n', at);
        const std::string_view part = text.substr(at, end == std::string_view::npos ? text.size() - at : end - at);
        s.line.append(part.substr(0, neldec_records::longest_line + 2 - s.line.size()));
        if (end == std::string_view::npos) {
            s.line_bytes += part.size();
            return s.line.size() > neldec_records::longest_line + 1 ? too_long(s) : 0;
        }
        std::string_view line = s.line;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (text_line(s, line) < 0) {
            return -1;
        }
        s.line_offset += s.line_bytes + end - at + 1;
        s.line_bytes = 0;
        s.line.clear();
        at = end + 1;
    }
    return 0;
}

int text_next(Stream& s) {
    if (!s.fed) {
        return 0;
    }
    const std::string_view text(static_cast<const char*>(static_cast<const void*>(s.block.data())), s.block.size());
    const int status = text_lines(s, text);
    if (!s.packed.empty()) {
        append_run(s.out, s.packed, s.packed.size() / 3, {});
        s.packed.clear();
    }
    return status;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* neldec_npm_fault() {
    return fault().c_str();
}

EMSCRIPTEN_KEEPALIVE double neldec_npm_decode_plan(std::size_t size, const char* order, std::size_t order_size,
                                                   double skip, double stride, double count) {
    neldec_records::Layout layout;
    if (!layout_of(view(order, order_size), skip, stride, count, layout)) {
        return -1;
    }
    const neldec_records::RecordPlan plan = neldec_records::plan_records(size, layout);
    if (plan.problem.kind != neldec_records::EndProblem::Kind::none) {
        set_fault(end_code(plan.problem.kind), Thrown::range_error, neldec_records::describe(plan.problem, layout));
        return -1;
    }
    const auto records = static_cast<std::size_t>(plan.records);
    // The records lie in the bytes, so the skip and, past one record, the
    // stride are less than their size.
    decode_plan() = {records != 0 ? static_cast<std::size_t>(layout.skip) : 0,
                     {layout.order, records > 1 ? static_cast<std::size_t>(layout.stride) : std::size_t{3}}};
    return static_cast<double>(records);
}

EMSCRIPTEN_KEEPALIVE double neldec_npm_record_start(double record) {
    const DecodePlan& plan = decode_plan();
    return static_cast<double>(plan.first + static_cast<std::size_t>(record) * plan.layout.stride);
}

EMSCRIPTEN_KEEPALIVE void neldec_npm_decode_run(const std::uint8_t* bytes, std::size_t size, std::size_t records,
                                                float* values, std::uint8_t* valid) {
    decode_into(std::span(bytes, size), records, decode_plan().layout, values, valid);
}

EMSCRIPTEN_KEEPALIVE const char* neldec_npm_encode_text(const char* text, std::size_t size, const char* rounding,
                                                        std::size_t rounding_size) {
    neldec::Rounding mode{};
    if (!named_choice("rounding", view(rounding, rounding_size), neldec_records::rounding_list(),
                      neldec_records::rounding_named, mode)) {
        return nullptr;
    }
    return encode_answer(neldec::encode(view(text, size), mode), view(text, size));
}

EMSCRIPTEN_KEEPALIVE const char* neldec_npm_encode_number(double number, const char* shown, std::size_t shown_size,
                                                          const char* rounding, std::size_t rounding_size) {
    neldec::Rounding mode{};
    if (!named_choice("rounding", view(rounding, rounding_size), neldec_records::rounding_list(),
                      neldec_records::rounding_named, mode)) {
        return nullptr;
    }
    return encode_answer(neldec::encode(number, mode), view(shown, shown_size));
}

EMSCRIPTEN_KEEPALIVE double neldec_npm_read_dump(const char* text, std::size_t size) {
    neldec_records::DumpReader reader = neldec_records::start_dump({});
    std::vector<std::uint8_t>& bytes = dump_bytes();
    bytes.clear();
    // A '*' line may stand for any number of bytes, which an array must hold.
    constexpr std::size_t longest = std::size_t{1} << 28U;
    const auto take = [&](const neldec_records::DumpProblem& p) {
        for (const neldec_records::DumpRun& run : reader.runs) {
            if (run.times > (longest - bytes.size()) / run.size) {
                set_fault("too_long", Thrown::range_error,
                          "line " + std::to_string(reader.last_line) + ": the dump holds more than " +
                              std::to_string(longest >> 20U) + " MiB: read it with decodeStream",
                          reader.last_line);
                return -1;
            }
            for (std::uint64_t i = 0; i < run.times; ++i) {
                bytes.insert(bytes.end(), reader.bytes.begin() + static_cast<std::ptrdiff_t>(run.start),
                             reader.bytes.begin() + static_cast<std::ptrdiff_t>(run.start + run.size));
            }
        }
        return p.empty() ? 0 : dump_fault(p);
    };
    if (take(neldec_records::read_dump(reader, view(text, size))) < 0 ||
        take(neldec_records::finish_dump(reader)) < 0) {
        return -1;
    }
    return static_cast<double>(bytes.size());
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* neldec_npm_dump_bytes() {
    return dump_bytes().data();
}

EMSCRIPTEN_KEEPALIVE const char* neldec_npm_explain(int control, int high, int low) {
    return give(neldec_rendering::explanation_json(neldec::explain(
        {static_cast<std::uint8_t>(control), static_cast<std::uint8_t>(high), static_cast<std::uint8_t>(low)})));
}

EMSCRIPTEN_KEEPALIVE const char* neldec_npm_explain_text(const char* text, std::size_t size) {
    const std::optional<neldec::Encoding> e = neldec::read_encoding(view(text, size));
    if (!e) {
        set_fault("not_bytes", Thrown::type_error,
                  quoted(view(text, size)) + ": not three hex bytes or six hex digits");
        return nullptr;
    }
    return give(neldec_rendering::explanation_json(neldec::explain(*e)));
}

EMSCRIPTEN_KEEPALIVE const char* neldec_npm_text(float value, const char* format, std::size_t format_size) {
    neldec::TextFormat chosen{};
    if (!named_choice("format", view(format, format_size), neldec_records::text_format_list(),
                      neldec_records::text_format_named, chosen)) {
        return nullptr;
    }
    return give(std::string(neldec::text_of(value, chosen).view()));
}

EMSCRIPTEN_KEEPALIVE const char* neldec_npm_names() {
    std::string json;
    JsonObject o(json);
    name_list(o, "roundings", neldec::roundings);
    name_list(o, "formats", neldec::text_formats);
    name_list(o, "orders", neldec::byte_orders);
    JsonArray invalid(o.key("invalid"));
    for (const std::string_view name : neldec_records::invalid_records_names) {
        invalid.text(name);
    }
    invalid.close();
    o.close();
    return give(std::move(json));
}

EMSCRIPTEN_KEEPALIVE const char* neldec_npm_kernel() {
    return give(std::string(neldec::block_decoder_kernel()));
}

EMSCRIPTEN_KEEPALIVE int neldec_npm_stream_start(const char* input, std::size_t input_size, const char* order,
                                                 std::size_t order_size, double skip, double stride, double count,
                                                 const char* radix, std::size_t radix_size) {
    auto s = std::make_unique<Stream>();
    const std::string_view form = view(input, input_size);
    if (form == "hex") {
        s->input = Input::hex;
    } else if (form == "text") {
        s->input = Input::text;
    } else if (form != "binary") {
        set_fault("invalid_option", Thrown::range_error,
                  neldec_records::unknown_name("input", shown(form), "binary, hex or text"));
        return -1;
    }
    if (!layout_of(view(order, order_size), skip, stride, count, s->layout)) {
        return -1;
    }
    const neldec_records::Layout plain{neldec::ByteOrder::control_high_low, 0, 3, s->layout.count};
    if (s->input == Input::text && (s->layout.order != plain.order || s->layout.skip != 0 || s->layout.stride != 3)) {
        set_fault("invalid_option", Thrown::range_error, R"(order, skip and stride need input "binary" or "hex")");
        return -1;
    }
    neldec_records::OffsetRadix offsets = neldec_records::OffsetRadix::unstated;
    if (radix_size != 0 && !named_choice("radix", view(radix, radix_size), neldec_records::offset_radix_list,
                                         neldec_records::offset_radix_named, offsets)) {
        return -1;
    }
    s->cursor = neldec_records::start_records(s->layout);
    // The blocks carry their offsets, which a dump's first one must settle.
    s->dump = neldec_records::start_dump({offsets, true});
    auto& all = streams();
    const auto free_slot = std::find(all.begin(), all.end(), nullptr);
    const auto handle = static_cast<int>(free_slot - all.begin());
    if (free_slot == all.end()) {
        all.push_back(std::move(s));
    } else {
        *free_slot = std::move(s);
    }
    return handle;
}

EMSCRIPTEN_KEEPALIVE int neldec_npm_stream_feed(int stream, const std::uint8_t* bytes, std::size_t size) {
    Stream* const s = stream_of(stream);
    if (s == nullptr) {
        return -1;
    }
    s->block = std::span(bytes, size);
    s->fed = true;
    s->ended = size == 0;
    if (s->ended && s->input == Input::text && !s->line.empty()) {
        // A last line without its LF is a line.
        static constexpr std::array<std::uint8_t, 1> lf{'\n'};
        s->block = lf;
    }
    return 0;
}

EMSCRIPTEN_KEEPALIVE double neldec_npm_stream_next(int stream) {
    Stream* const s = stream_of(stream);
    if (s == nullptr) {
        return -1;
    }
    s->out.values.clear();
    s->out.valid.clear();
    if (!s->failed.empty()) {
        fault() = s->failed;
        return -1;
    }
    int status = 0;
    if (neldec_records::wants_more(s->cursor)) {
        switch (s->input) {
        case Input::binary:
            status = binary_next(*s);
            break;
        case Input::hex:
            status = hex_next(*s);
            break;
        case Input::text:
            status = text_next(*s);
            break;
        }
    }
    s->fed = false;
    if (status < 0) {
        // The reading is over, once the records before the fault are given.
        s->failed = fault();
        s->cursor.left = 0;
        if (s->out.values.empty()) {
            return -1;
        }
    }
    return static_cast<double>(s->out.values.size());
}

EMSCRIPTEN_KEEPALIVE double neldec_npm_stream_offset(int stream) {
    const Stream* const s = stream_of(stream);
    return s != nullptr ? static_cast<double>(s->offset) : 0;
}

EMSCRIPTEN_KEEPALIVE const float* neldec_npm_stream_values(int stream) {
    const Stream* const s = stream_of(stream);
    return s != nullptr ? s->out.values.data() : nullptr;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* neldec_npm_stream_valid(int stream) {
    const Stream* const s = stream_of(stream);
    return s != nullptr ? s->out.valid.data() : nullptr;
}

EMSCRIPTEN_KEEPALIVE int neldec_npm_stream_wants(int stream) {
    const Stream* const s = stream_of(stream);
    return s != nullptr && neldec_records::wants_more(s->cursor) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void neldec_npm_stream_end(int stream) {
    if (stream_of(stream) != nullptr) {
        streams()[static_cast<std::size_t>(stream)].reset();
    }
}
}
