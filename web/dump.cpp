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
        message += ": choose the offsets' radix, or dump with -v";
    } else if (p.looks_packed) {
        message += " (this looks like packed bytes)";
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

neldec::Encoding record(const Dump& dump, std::size_t k) {
    return neldec::read_record(dump.bytes.data() + dump.layout.skip + k * dump.layout.stride, dump.layout.order);
}

std::uint64_t offset_of(const Dump& dump, std::size_t k) {
    return dump.origin + dump.layout.skip + k * dump.layout.stride;
}

// Reads a dump into dump.bytes, in parts as nelfp reads its input; the
// message of a problem, or empty.
std::string read_text(Dump& dump, std::string_view text, std::string_view radix_name) {
    neldec_records::OffsetRadix radix = neldec_records::OffsetRadix::unstated;
    if (!radix_name.empty() && !neldec_records::offset_radix_named(radix_name, radix)) {
        return "unknown radix '" + std::string(radix_name) + "' (" + std::string(neldec_records::offset_radix_list) +
               ")";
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
    for (std::size_t at = 0; at < text.size(); at += part) {
        if (std::string message = take(neldec_records::read_dump(reader, text.substr(at, part))); !message.empty()) {
            return message;
        }
    }
    if (std::string message = take(neldec_records::finish_dump(reader)); !message.empty()) {
        return message;
    }
    dump.bytes = std::move(bytes);
    dump.origin = reader.origin;
    return {};
}

// A whole number of bytes from the page's fields, as the policy counts them;
// one of 2^64 or more means what the largest does, for any bytes the page
// holds.
bool whole_bytes(double value, std::uint64_t& bytes) {
    if (!(value >= 0) || std::isinf(value) || std::floor(value) != value) {
        return false;
    }
    bytes = value >= 18446744073709551616.0 ? neldec_records::no_limit : static_cast<std::uint64_t>(value);
    return true;
}

}  // namespace

std::string read_layout(std::string_view order, double skip, double stride, neldec_records::Layout& layout) {
    if (!neldec_records::byte_order_named(order, layout.order)) {
        return "unknown byte order '" + std::string(order) + "' (" + std::string(neldec_records::byte_order_list) + ")";
    }
    if (!whole_bytes(skip, layout.skip) || !whole_bytes(stride, layout.stride)) {
        return "the skip and the stride are whole numbers of bytes";
    }
    return std::string(neldec_records::layout_problem(layout));
}

std::string read_dump_text(Dump& dump, std::string_view text, std::string_view radix) {
    dump.file.assign(1, '-');  // standard input's name, as nelfp gives it
    dump.bytes.clear();
    dump.origin = 0;
    dump.form = FileForm::hex;
    if (const std::string message = read_text(dump, text, radix); !message.empty()) {
        dump.bytes.clear();
        return failure(message);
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
    if (const std::string message = read_text(dump, file_text, radix); !message.empty()) {
        dump.form = FileForm::unread;
        dump.bytes.assign(file_text.begin(), file_text.end());
        return answer(false, "hex", message);
    }
    return answer(true, "hex");
}

std::string decode_dump(Dump& dump, std::string_view order, double skip, double stride) {
    dump.values.clear();
    dump.valid.clear();
    dump.layout = {};
    if (dump.form == FileForm::unread) {
        dump.form = FileForm::binary;  // bytes given in the room are packed records unless read_file says otherwise
        if (dump.bytes.size() > longest_dump) {
            dump.bytes.clear();
        }
    }
    neldec_records::Layout layout;
    if (const std::string problem = read_layout(order, skip, stride, layout); !problem.empty()) {
        return failure(problem);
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
    std::string json;
    JsonObject o(json);
    o.boolean("ok", plan.problem.kind == neldec_records::EndProblem::Kind::none);
    if (plan.problem.kind != neldec_records::EndProblem::Kind::none) {
        o.text("message", neldec_records::describe(plan.problem, layout, dump.origin));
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
    for (std::size_t k = first; k < dump.values.size() && k - first < count; ++k) {
        neldec_rendering::append_csv_record(
            csv, {dump.file, 0, offset_of(dump, k), record(dump, k), {dump.valid[k] != 0, dump.values[k]}}, format);
    }
    return csv;
}

}  // namespace neldec_web
