#include "dump.hpp"

#include <neldec/hex_text.hpp>
#include <neldec/number_text.hpp>

#include <array>
#include <span>

#include "json.hpp"
#include "records/hex_dump.hpp"
#include "rendering/record_csv.hpp"

namespace neldec_web {
namespace {

using json::Array;
using json::Object;

std::string failure(std::string_view message) {
    return Object{}.boolean("ok", false).text("message", message).done();
}

// A token as a message may quote it: a long one is cut.
std::string_view cut(std::string_view token) {
    return token.substr(0, 40);
}

neldec::Encoding record(const Dump& dump, std::size_t k) {
    return neldec::read_record(dump.bytes.data() + dump.skip + k * dump.layout.stride, dump.layout.order);
}

bool format_named(std::string_view name, neldec::TextFormat& format) {
    return neldec::text_format_named(name, format);
}

std::string count_text(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

std::string read_dump_text(Dump& dump, std::string_view text) {
    dump.file = "-";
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
    return Object{}.boolean("ok", true).done();
}

std::string decode_dump(Dump& dump, std::string_view order, std::size_t skip, std::size_t stride) {
    dump.values.clear();
    dump.valid.clear();
    dump.skip = 0;
    dump.layout = {};
    neldec::ByteOrder byte_order{};
    if (!neldec::byte_order_named(order, byte_order)) {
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
    dump.layout = {byte_order, stride};
    const std::span<const std::uint8_t> records = std::span(dump.bytes).subspan(skip);
    const std::size_t count = neldec::record_count(records.size(), dump.layout);
    dump.values.resize(count);
    dump.valid.resize(count);
    static_cast<void>(neldec::decode_records(records, dump.layout, dump.values, dump.valid));
    std::size_t invalid = 0;
    for (const std::uint8_t v : dump.valid) {
        invalid += v == 0 ? 1U : 0U;
    }
    std::string summary = count_text(count, "record", "records") + ", " + std::to_string(invalid) + " invalid, from " +
                          count_text(size, "byte", "bytes");
    const std::size_t tail = count * stride < records.size() ? records.size() - count * stride : 0;
    if (tail > 0 && (count == 0 || tail < 3)) {
        summary += "; " + count_text(tail, "byte", "bytes") + (tail == 1 ? " at the end makes" : " at the end make") +
                   " no whole record";
    }
    return Object{}
        .boolean("ok", true)
        .number("records", static_cast<std::int64_t>(count))
        .number("invalid", static_cast<std::int64_t>(invalid))
        .number("skip", static_cast<std::int64_t>(skip))
        .number("stride", static_cast<std::int64_t>(stride))
        .text("summary", summary)
        .done();
}

std::string dump_rows_json(const Dump& dump, std::size_t first, std::size_t count, std::string_view format_name) {
    neldec::TextFormat format{};
    if (!format_named(format_name, format)) {
        return "[]";
    }
    Array rows;
    std::array<char, neldec::max_text_length> text{};
    std::array<char, 8> bytes{};
    for (std::size_t k = first; k < dump.values.size() && k - first < count; ++k) {
        const char* bytes_end = neldec::write_hex_bytes(bytes.data(), record(dump, k), ' ');
        const bool valid = dump.valid[k] != 0;
        std::size_t size = 0;
        if (valid) {
            size = static_cast<std::size_t>(
                neldec::to_chars(text.data(), text.data() + text.size(), dump.values[k], format).ptr - text.data());
        }
        rows.add(Array{}
                     .add(std::to_string(dump.skip + k * dump.layout.stride))
                     .add(json::quoted({bytes.data(), static_cast<std::size_t>(bytes_end - bytes.data())}))
                     .add(valid ? "true" : "false")
                     .add(valid ? json::quoted({text.data(), size}) : "\"invalid\"")
                     .done());
    }
    return rows.done();
}

std::string dump_csv(const Dump& dump, std::size_t first, std::size_t count, std::string_view format_name) {
    neldec::TextFormat format{};
    if (!format_named(format_name, format)) {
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
            format);
    }
    return csv;
}

}  // namespace neldec_web
