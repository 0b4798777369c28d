#include "dump.hpp"

#include <neldec/number_text.hpp>

#include <algorithm>
#include <optional>
#include <span>

#include "records/hex_dump.hpp"
#include "rendering/hex.hpp"
#include "rendering/json.hpp"
#include "rendering/record_csv.hpp"

namespace neldec_web {
namespace {

using neldec_rendering::JsonArray;
using neldec_rendering::JsonObject;

std::string failure(std::string_view message) {
    std::string json;
    JsonObject(json).boolean("ok", false).text("message", message).close();
    return json;
}

// A token as a message may quote it: a long one is cut.
std::string_view cut(std::string_view token) {
    return token.substr(0, 40);
}

neldec::Encoding record(const Dump& dump, std::size_t k) {
    return neldec::read_record(dump.bytes.data() + dump.skip + k * dump.layout.stride, dump.layout.order);
}

std::string count_text(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

std::string read_dump_text(Dump& dump, std::string_view text) {
    // Named as nelfp names standard input. (Not assigned "-": GCC 12 warns,
    // wrongly, that the copy of the literal overlaps.)
    dump.file.assign(1, '-');
    dump.bytes.clear();
    neldec_records::HexDumpReader reader;
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        ++number;
        const neldec_records::HexDumpLine line = neldec_records::read_hex_dump_line(reader, text.substr(0, end));
        if (!line.problem.empty()) {
            dump.bytes.clear();
            const std::string where = "line " + std::to_string(number) + ": ";
            return failure(line.token.empty()
                               ? where + std::string(line.problem)
                               : where + "\"" + std::string(cut(line.token)) +
                                     (line.token.size() > 40 ? "...\": " : "\": ") + std::string(line.problem));
        }
        if (line.repeats > (longest_dump - dump.bytes.size()) / std::max<std::size_t>(reader.repeated.size(), 1) ||
            dump.bytes.size() + line.repeats * reader.repeated.size() + reader.line.size() > longest_dump) {
            dump.bytes.clear();
            return failure("line " + std::to_string(number) + ": the dump holds more than " +
                           std::to_string(longest_dump >> 20U) + " MiB, more than the page takes");
        }
        for (std::uint64_t i = 0; i < line.repeats; ++i) {
            dump.bytes.insert(dump.bytes.end(), reader.repeated.begin(), reader.repeated.end());
        }
        dump.bytes.insert(dump.bytes.end(), reader.line.begin(), reader.line.end());
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    const neldec_records::HexDumpLine end = neldec_records::finish_hex_dump(reader);
    if (!end.problem.empty()) {
        dump.bytes.clear();
        return failure("line " + std::to_string(number) + ": " + std::string(end.problem));
    }
    return R"({"ok":true})";
}

std::string decode_dump(Dump& dump, std::string_view order, std::size_t skip, std::size_t stride) {
    dump.values.clear();
    dump.valid.clear();
    dump.skip = 0;
    dump.layout = {};
    const std::optional<neldec::ByteOrder> byte_order = neldec::byte_order_named(order);
    if (!byte_order) {
        return failure("unknown byte order");
    }
    if (stride < 3) {
        return failure("the stride is at least 3, the bytes of one record");
    }
    const std::size_t size = dump.bytes.size();
    if (skip > size) {
        return failure("skip " + std::to_string(skip) + " is beyond the " + count_text(size, "byte", "bytes") +
                       " there are");
    }
    dump.skip = skip;
    dump.layout = {*byte_order, stride};
    const std::span<const std::uint8_t> records = std::span(dump.bytes).subspan(skip);
    const std::size_t count = neldec::record_count(records.size(), dump.layout);
    dump.values.resize(count);
    dump.valid.resize(count);
    static_cast<void>(neldec::decode_records(records, dump.layout, dump.values, dump.valid));
    const auto invalid = static_cast<std::size_t>(std::count(dump.valid.begin(), dump.valid.end(), std::uint8_t{0}));
    std::string summary = count_text(count, "record", "records") + ", " + std::to_string(invalid) + " invalid, from " +
                          count_text(size, "byte", "bytes");
    const std::size_t tail = count * stride < records.size() ? records.size() - count * stride : 0;
    if (tail > 0 && (count == 0 || tail < 3)) {
        summary += "; " + count_text(tail, "byte", "bytes") + (tail == 1 ? " at the end makes" : " at the end make") +
                   " no whole record";
    }
    std::string json;
    JsonObject(json)
        .boolean("ok", true)
        .number("records", count)
        .number("invalid", invalid)
        .number("skip", skip)
        .number("stride", stride)
        .text("summary", summary)
        .close();
    return json;
}

std::string dump_rows_json(const Dump& dump, std::size_t first, std::size_t count, std::string_view format_name) {
    const std::optional<neldec::TextFormat> format = neldec::text_format_named(format_name);
    if (!format) {
        return "[]";
    }
    std::string json;
    JsonArray rows(json);
    for (std::size_t k = first; k < dump.values.size() && k - first < count; ++k) {
        const bool valid = dump.valid[k] != 0;
        JsonArray(rows.item())
            .number(dump.skip + k * dump.layout.stride)
            .text(neldec_rendering::hex_text(record(dump, k), " "))
            .boolean(valid)
            .text(valid ? neldec::text_of(dump.values[k], *format).view() : "invalid")
            .close();
    }
    rows.close();
    return json;
}

std::string dump_csv(const Dump& dump, std::size_t first, std::size_t count, std::string_view format_name) {
    const std::optional<neldec::TextFormat> format = neldec::text_format_named(format_name);
    if (!format) {
        return {};
    }
    std::string csv;
    if (first == 0) {
        csv = neldec_rendering::record_csv_header;
    }
    for (std::size_t k = first; k < dump.values.size() && k - first < count; ++k) {
        neldec_rendering::append_csv_record(
            csv,
            {dump.file, 0, dump.skip + k * dump.layout.stride, record(dump, k), {dump.valid[k] != 0, dump.values[k]}},
            *format);
    }
    return csv;
}

}  // namespace neldec_web
