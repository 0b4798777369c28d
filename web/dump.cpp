#include "dump.hpp"

#include <neldec/number_text.hpp>

#include <algorithm>
#include <cmath>
#include <span>

#include "rendering/hex.hpp"
#include "rendering/json.hpp"
#include "rendering/record_csv.hpp"

namespace neldec_web {
namespace {

// A token as a message quotes it: a long one is cut.
void append_token(std::string& message, std::string_view token) {
    // A token of 41 bytes is shown as its first 40 and "...", one of 40 in full. Both endings
    // close the quote and lead on to the problem.
    message += '"';
    message.append(token.substr(0, 40));
    message.append(token.size() > 40 ? "...\": " : "\": ");
}

std::string count_text(std::uint64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

std::string dump_message(const neldec_records::DumpProblem& p) {
    std::string message = "line ";
    message.append(std::to_string(p.line)).append(": ");
    if (!p.token.empty()) {
        append_token(message, p.token);
    }
    message += p.what;
    if (p.radix_open) {
        message += neldec_records::radix_hint("\"Offsets in the dump\"");
    } else if (p.looks_packed) {
        message += neldec_records::packed_hint("choose packed records");
    }
    return message;
}

bool holds_text(std::span<const std::uint8_t> bytes) {
    return !bytes.empty() && std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) {
        return (b >= 0x20 && b < 0x7F) || b == '\t' || b == '\r' || b == '\n';
    });
}

std::string dump_summary(std::uint64_t records, std::uint64_t invalid, std::uint64_t bytes) {
    return count_text(records, "record", "records") + ", " + std::to_string(invalid) + " invalid, from " +
           count_text(bytes, "byte", "bytes");
}

namespace {

using neldec_rendering::JsonArray;
using neldec_rendering::JsonObject;

std::string failure(std::string_view message) {
    std::string json;
    JsonObject(json).boolean("ok", false).text("message", message).close();
    return json;
}

// A setting decode_dump cannot use: "kept" says the records and their
// table are the last good ones still.
std::string setting_refused(std::string_view message) {
    std::string json;
    JsonObject(json).boolean("ok", false).text("message", message).boolean("kept", true).close();
    return json;
}

// Unlike failure, this names the form that was tried, and leaves the message out when there is
// none.
std::string answer(bool ok, std::string_view form, std::string_view message = {}) {
    std::string json;
    JsonObject o(json);
    o.boolean("ok", ok).text("form", form);
    if (!message.empty()) {
        o.text("message", message);
    }
    o.close();
    return json;
}

// With a skip of 2 and a stride of 4, record 3 starts at 2 + 3 * 4 = 14. Nothing is checked here:
// k must be below dump.values.size(), which decode_dump sets for the layout used.
neldec::Encoding record(const Dump& dump, std::size_t k) {
    return neldec::read_record(dump.bytes.data() + dump.layout.skip + k * dump.layout.stride, dump.layout.order);
}

std::uint64_t offset_of(const Dump& dump, std::size_t k) {
    return !dump.places.empty() ? static_cast<std::uint64_t>(dump.places[2 * k])
                                : dump.origin + dump.layout.skip + k * dump.layout.stride;
}

std::uint64_t line_of(const Dump& dump, std::size_t k) {
    return !dump.places.empty() ? static_cast<std::uint64_t>(dump.places[2 * k + 1]) : 0;
}

// Reads a dump into dump.bytes, in parts as nelfp reads its input; the
// message of a problem, or empty. The bytes before a problem are kept, as
// nelfp writes their records before it.
std::string read_text(Dump& dump, std::string_view text, std::string_view radix_name) {
    neldec_records::OffsetRadix radix = neldec_records::OffsetRadix::unstated;
    if (!radix_name.empty() && !neldec_records::offset_radix_named(radix_name, radix)) {
        return neldec_records::unknown_name("radix", radix_name, neldec_records::offset_radix_list);
    }
    std::vector<std::uint8_t> bytes;
    // The rows show offsets: the dump's first one must be known.
    neldec_records::DumpReader reader = neldec_records::start_dump({radix, true});
    const auto take = [&](const neldec_records::DumpProblem& p) -> std::string {
        for (const neldec_records::DumpRun& run : reader.runs) {
            if (run.times > (longest_dump - bytes.size()) / run.size) {
                return "line " + std::to_string(reader.last_line) + ": the dump holds more than " +
                       std::to_string(longest_dump >> 20U) + " MiB, more than the page takes";
            }
            for (std::uint64_t i = 0; i < run.times; ++i) {
                bytes.insert(bytes.end(), reader.bytes.begin() + static_cast<std::ptrdiff_t>(run.start),
                             reader.bytes.begin() + static_cast<std::ptrdiff_t>(run.start + run.size));
            }
        }
        return p.empty() ? std::string() : dump_message(p);
    };
    constexpr std::size_t part = 1 << 16;
    std::string message;
    for (std::size_t at = 0; at < text.size() && message.empty(); at += part) {
        message = take(neldec_records::read_dump(reader, text.substr(at, part)));
    }
    if (message.empty()) {
        message = take(neldec_records::finish_dump(reader));
    }
    dump.bytes = std::move(bytes);
    dump.origin = reader.origin;
    return message;
}

// A read that a problem stopped, the bytes before it kept: "partial" tells
// the page to decode them all the same, the problem shown under their rows.
std::string stopped_read(const Dump& dump, std::string_view form) {
    std::string json;
    JsonObject o(json);
    o.boolean("ok", false);
    if (!form.empty()) {
        o.text("form", form);
    }
    o.text("message", dump.problem).boolean("partial", true).close();
    return json;
}

// A whole number of bytes from the page's fields, as the policy counts them;
// one of 2^64 or more means what the largest does, for any bytes the page
// holds.
bool whole_bytes(double value, std::uint64_t& bytes) {
    // Written as !(value >= 0) so that NaN is refused along with the negatives.
    if (!(value >= 0) || std::isinf(value) || std::floor(value) != value) {
        return false;
    }
    // Converting a double of 2^64 or more to a 64-bit integer is undefined, so such a value is
    // replaced before the cast.
    bytes = value >= 18446744073709551616.0 ? neldec_records::no_limit : static_cast<std::uint64_t>(value);
    return true;
}

}  // namespace

std::string read_layout(std::string_view order, double skip, double stride, neldec_records::Layout& layout) {
    if (!neldec_records::byte_order_named(order, layout.order)) {
        return neldec_records::unknown_name("byte order", order, neldec_records::byte_order_list());
    }
    if (!whole_bytes(skip, layout.skip) || !whole_bytes(stride, layout.stride)) {
        return "the skip and the stride are whole numbers of bytes";
    }
    return std::string(neldec_records::layout_problem(layout));
}

std::string layout_json(std::string_view order, double skip, double stride) {
    neldec_records::Layout layout;
    if (const std::string problem = read_layout(order, skip, stride, layout); !problem.empty()) {
        return setting_refused(problem);
    }
    return "{\"ok\":true}";
}

std::string read_dump_text(Dump& dump, std::string_view text, std::string_view radix) {
    dump.file.assign(1, '-');  // standard input's name, as nelfp gives it
    dump.bytes.clear();
    dump.origin = 0;
    dump.form = FileForm::hex;
    dump.problem = read_text(dump, text, radix);
    if (!dump.problem.empty()) {
        return stopped_read(dump, {});
    }
    std::string json;
    JsonObject(json).boolean("ok", true).close();
    return json;
}

std::string read_file(Dump& dump, std::string_view form, std::string_view radix) {
    if (dump.form != FileForm::unread) {
        return failure("the file is read already: choose it again to read it another way");
    }
    const bool text = holds_text(dump.bytes);
    if (form == "binary" || ((form == "auto" || form.empty()) && !text)) {
        dump.form = FileForm::binary;
        if (dump.bytes.size() > longest_dump) {
            dump.bytes.clear();
            std::string message = "more than ";
            message.append(std::to_string(longest_dump >> 20U))
                .append(" MiB of packed records, more than the page takes");
            return answer(false, "binary", message);
        }
        return answer(true, "binary");
    }
    if (form != "hex" && form != "auto" && !form.empty()) {
        return failure("unknown form '" + std::string(form) + "' (binary, hex or auto)");
    }
    // The file's text, read as a dump into the records' bytes.
    const std::string file_text(dump.bytes.begin(), dump.bytes.end());
    dump.form = FileForm::hex;
    dump.problem = read_text(dump, file_text, radix);
    if (dump.problem.empty()) {
        return answer(true, "hex");
    }
    if (!dump.bytes.empty()) {
        return stopped_read(dump, "hex");  // a dump, up to its problem
    }
    // Text that no dump form reads: the page may offer packed records.
    const std::string message = std::move(dump.problem);
    dump.problem.clear();
    dump.form = FileForm::unread;
    dump.bytes.assign(file_text.begin(), file_text.end());
    return answer(false, "hex", message);
}

std::string decode_dump(Dump& dump, std::string_view order, double skip, double stride) {
    // A setting that cannot be used leaves the records as they were.
    neldec_records::Layout layout;
    if (const std::string problem = read_layout(order, skip, stride, layout); !problem.empty()) {
        return setting_refused(problem);
    }
    dump.values.clear();
    dump.valid.clear();
    dump.layout = {};
    if (dump.form == FileForm::unread) {
        dump.form = FileForm::binary;  // bytes given in the room are packed records unless read_file says otherwise
        if (dump.bytes.size() > longest_dump) {
            dump.bytes.clear();
        }
    }
    const std::size_t size = dump.bytes.size();
    const neldec_records::RecordPlan plan = neldec_records::plan_records(size, layout);
    // The records lie in the bytes held, so their count and positions fit a size.
    dump.layout = plan.records == 0 ? neldec_records::Layout{} : layout;
    const auto count = static_cast<std::size_t>(plan.records);
    dump.values.resize(count);
    dump.valid.resize(count);
    if (count != 0) {
        const std::span<const std::uint8_t> records =
            std::span(dump.bytes).subspan(static_cast<std::size_t>(layout.skip));
        const neldec::RecordLayout run{layout.order, count > 1 ? static_cast<std::size_t>(layout.stride) : 3};
        static_cast<void>(neldec::decode_records(records, run, dump.values, dump.valid));
    }
    const auto invalid = static_cast<std::size_t>(std::count(dump.valid.begin(), dump.valid.end(), 0));
    const std::string summary = dump_summary(count, invalid, size);
    // The trouble that stopped the records: the dump's own problem, where
    // it stopped the reading (as nelfp, which says no more), or how the
    // bytes end.
    const std::string trouble = !dump.problem.empty() ? dump.problem
                                : plan.problem.kind != neldec_records::EndProblem::Kind::none
                                    ? neldec_records::describe(plan.problem, layout, dump.origin)
                                    : std::string();
    std::string json;
    JsonObject o(json);
    o.boolean("ok", trouble.empty());
    if (!trouble.empty()) {
        o.text("message", trouble);
    }
    o.number("records", count)
        .number("invalid", invalid)
        .number("skip", layout.skip)
        .number("stride", layout.stride)
        .number("origin", dump.origin)
        .text("form", dump.form == FileForm::hex ? "hex" : "binary")
        .text("summary", summary)
        .close();
    return json;
}

std::string dump_rows_json(const Dump& dump, std::size_t first, std::size_t count, std::string_view format_name) {
    neldec::TextFormat format{};
    if (!neldec_records::text_format_named(format_name, format)) {
        return "[]";
    }
    std::string json;
    JsonArray rows(json);
    // Written as k - first < count because first + count could overflow for a very large count. A
    // `first` past the end gives no rows.
    for (std::size_t k = first; k < dump.values.size() && k - first < count; ++k) {
        const bool valid = dump.valid[k] != 0;
        JsonArray(rows.item())
            .number(offset_of(dump, k))
            .text(neldec_rendering::hex_text(record(dump, k), " "))
            .boolean(valid)
            .text(valid ? neldec::text_of(dump.values[k], format).view() : "invalid")
            .close();
    }
    rows.close();
    return json;
}

std::string dump_csv(const Dump& dump, std::size_t first, std::size_t count, std::string_view format_name) {
    neldec::TextFormat format{};
    if (!neldec_records::text_format_named(format_name, format)) {
        return {};
    }
    std::string csv;
    if (first == 0) {
        csv = neldec_rendering::record_csv_header;
    }
    const std::string file_field = neldec_rendering::csv_file_field(dump.file);
    for (std::size_t k = first; k < dump.values.size() && k - first < count; ++k) {
        neldec_rendering::append_csv_record(
            csv,
            {file_field, line_of(dump, k), offset_of(dump, k), record(dump, k), {dump.valid[k] != 0, dump.values[k]}},
            format);
    }
    return csv;
}

}  // namespace neldec_web
