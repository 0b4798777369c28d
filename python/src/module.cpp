// neldec._neldec: the library's calls for Python, over numpy arrays. The
// package's __init__.py checks and shapes the arguments and says what was
// expected; these take exactly the arrays they name (noconvert), so nothing
// is converted or copied behind the caller's back, and every bulk call lets
// go of the interpreter while the library works.
#include <neldec/neldec.hpp>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include "records/record_policy.hpp"
#include "rendering/explanation.hpp"
#include "rendering/hex.hpp"

namespace py = pybind11;
using namespace py::literals;

namespace {

using Bytes = py::array_t<std::uint8_t, py::array::c_style>;
using Floats = py::array_t<float, py::array::c_style>;
using Doubles = py::array_t<double, py::array::c_style>;
using Triple = std::tuple<int, int, int>;

// decode_records lets the library write its uint8 flags straight into a numpy bool array, so C++'s
// bool and numpy's must both be one byte wide for flag i to land on element i.
static_assert(sizeof(bool) == 1, "numpy's bool arrays are one byte an element");
// The statuses are written straight into numpy's uint8 arrays.
static_assert(sizeof(neldec::EncodeStatus) == 1);

// The bytes widen to int in the order control, high, low, so Python gets a tuple of plain ints: 7D
// 00 2D becomes (125, 0, 45).
Triple triple(neldec::Encoding e) {
    return {e.control, e.high, e.low};
}

// The caller has checked each byte's range.
neldec::Encoding encoding(int control, int high, int low) {
    // The casts keep only the low eight bits, so 256 would become 0 without a word; hence the
    // range check has to come first.
    return {static_cast<std::uint8_t>(control), static_cast<std::uint8_t>(high), static_cast<std::uint8_t>(low)};
}

// The span borrows the array's memory and copies nothing, so the array must outlive it. size()
// counts elements over all dimensions, which are bytes here.
std::span<const std::uint8_t> bytes_of(const Bytes& array) {
    return {array.data(), static_cast<std::size_t>(array.size())};
}

// numpy's arrays are bytes in memory, which the library's one-byte and
// three-byte types (bool flags, statuses, Encodings) are laid over in place.
template <typename T>
T* laid_over(void* bytes) {
    // Nothing is checked or copied: the buffer must hold whole Ts at an address aligned for T. For
    // Encoding that means any address and three bytes each, as its header asserts.
    return static_cast<T*>(bytes);
}
template <typename T>
const T* laid_over(const void* bytes) {
    return static_cast<const T*>(bytes);
}

// What the library calls each value of a list, as Python strs.
template <typename Enum, std::size_t count, typename Text>
std::vector<std::string> words_of(const std::array<Enum, count>& values, Text text) {
    // The vector gets its full length first because transform assigns to existing elements. Each
    // string_view is copied into a string of its own.
    std::vector<std::string> texts(count);
    std::transform(values.begin(), values.end(), texts.begin(), [&](Enum value) { return std::string(text(value)); });
    return texts;
}

// The library's arrays list their values in numeric order from 0, so a name's index in the result
// is also the number of its enum value.
template <typename Enum, std::size_t count>
std::vector<std::string> names_of(const std::array<Enum, count>& values) {
    return words_of(values, [](Enum value) { return neldec::name_of(value); });
}

// The fewest records worth a thread of their own, about 0.2 ms of work
// (starting a thread takes some tens of microseconds): fewer are done where
// the others are. NELDEC_PYTHON_BLOCK_RECORDS sets the number for every
// call, so that tests cross thread boundaries on small arrays.
constexpr std::size_t decode_block = std::size_t{1} << 18U;  // about 1 ns a record
constexpr std::size_t encode_block = std::size_t{1} << 14U;  // about 15 ns a double
constexpr std::size_t text_block = std::size_t{1} << 11U;    // about 100 ns a text

std::size_t block_records(std::size_t usual) {
    if (const char* const text = std::getenv("NELDEC_PYTHON_BLOCK_RECORDS"); text != nullptr) {
        const std::string_view asked(text);
        std::size_t parsed = 0;
        if (std::from_chars(asked.data(), asked.data() + asked.size(), parsed).ec == std::errc{}) {
            return std::max<std::size_t>(parsed, 1);
        }
    }
    return usual;
}

// Calls work(begin, end) on parts of [0, n) that together cover it, on up
// to `threads` threads, this one among them, and returns when all are done.
// Each part is a whole number of blocks but the last. A thread that cannot
// be started leaves its part to this one: fewer threads, the same result.
template <typename Work>
void in_parallel(std::size_t n, std::size_t block_size, unsigned threads, Work work) {
    const std::size_t block = block_records(block_size);
    const std::size_t blocks = n / block + (n % block != 0 ? 1 : 0);
    // 256: the most threads= takes.
    const std::size_t parts = std::clamp<std::size_t>(std::min<std::size_t>(threads, blocks), 1, 256);
    const std::size_t part = (blocks + parts - 1) / parts * block;
    std::vector<std::thread> started;
    std::vector<std::size_t> left;
    started.reserve(parts);
    left.reserve(parts);
    for (std::size_t begin = part; begin < n; begin += part) {
        const std::size_t end = std::min(n, begin + part);
        try {
            started.emplace_back(work, begin, end);
        } catch (const std::system_error&) {
            left.push_back(begin);
        }
    }
    work(std::size_t{0}, std::min(n, part));
    for (const std::size_t begin : left) {
        work(begin, std::min(n, begin + part));
    }
    for (std::thread& t : started) {
        t.join();
    }
}

// Decodes records into new arrays, a cache-sized run at a time so that
// invalid records can be set to NaN while their values are still in cache.
py::tuple decode_records(const Bytes& data, int order, std::size_t stride, std::size_t count, bool invalid_nan,
                         unsigned threads) {
    const std::span<const std::uint8_t> bytes = bytes_of(data);
    const neldec::RecordLayout layout{static_cast<neldec::ByteOrder>(order), stride};
    const std::size_t n = std::min(count, neldec::record_count(bytes.size(), layout));
    Floats values(static_cast<py::ssize_t>(n));
    py::array_t<bool> valid(static_cast<py::ssize_t>(n));
    float* const value_data = values.mutable_data();
    auto* const valid_data = laid_over<std::uint8_t>(valid.mutable_data());
    const auto decode_part = [&](std::size_t first, std::size_t last) {
        constexpr std::size_t run = 8192;
        for (std::size_t start = first; start < last; start += run) {
            const std::size_t m = std::min(run, last - start);
            static_cast<void>(neldec::decode_records(bytes.subspan(start * stride), layout,
                                                     std::span(value_data + start, m),
                                                     std::span(valid_data + start, m)));
            if (invalid_nan) {
                // A select rather than a branch: half of random records are invalid.
                constexpr float nan = std::numeric_limits<float>::quiet_NaN();
                for (std::size_t i = start; i < start + m; ++i) {
                    value_data[i] = valid_data[i] != 0 ? value_data[i] : nan;
                }
            }
        }
    };
    {
        const py::gil_scoped_release unlocked;
        in_parallel(n, decode_block, threads, decode_part);
    }
    return py::make_tuple(values, valid);
}

// The values that encodings decode to, NaN where the encoding failed: a
// run that fits in the cache, whose valid flags a buffer of that size holds.
constexpr std::size_t encode_run = 4096;

// The block encoders return encodings and statuses but no values, so the values are found by
// decoding the encodings again. All three ranges must have the same length. It touches no Python
// object, and its callers run it with the interpreter released.
void fill_values(std::span<const neldec::Encoding> encodings, std::span<const neldec::EncodeStatus> statuses,
                 float* values) {
    // The decoder demands somewhere to put its flags, but they are not read afterwards: the status
    // decides what becomes NaN.
    std::array<std::uint8_t, encode_run> valid{};
    for (std::size_t start = 0; start < encodings.size(); start += encode_run) {
        const std::size_t m = std::min(encode_run, encodings.size() - start);
        // An Encoding is three bytes in neldec's order with no padding, so m of them are read as 3
        // * m bytes of packed records.
        static_cast<void>(
            neldec::decode_three_byte_values(std::span(laid_over<std::uint8_t>(encodings.data() + start), 3 * m),
                                             std::span(values + start, m), std::span(valid.data(), m)));
        for (std::size_t i = start; i < start + m; ++i) {
            // A failed number's encoding is {0, 0, 0}, whose valid bit is clear, so it has just
            // been decoded to 0. That 0 is replaced here, so that a failure differs from a number
            // that encodes to zero.
            values[i] = statuses[i] == neldec::EncodeStatus::ok ? values[i] : std::numeric_limits<float>::quiet_NaN();
        }
    }
}

// The three numpy arrays that a bulk encode returns, with one row for each number. They are
// created, and their spans taken, while the interpreter is held; the library then fills them in
// place through the spans.
struct EncodeArrays {
    Bytes encodings;
    Floats values;
    py::array_t<std::uint8_t> statuses;

    // The encodings have shape (n, 3) in C order, so row i is three adjacent bytes, exactly one
    // Encoding.
    explicit EncodeArrays(std::size_t n)
        : encodings({static_cast<py::ssize_t>(n), py::ssize_t{3}}),
          values(static_cast<py::ssize_t>(n)),
          statuses(static_cast<py::ssize_t>(n)) {}

    // The length comes from values, which has n elements; encodings.size() would count bytes, 3n
    // of them.
    std::span<neldec::Encoding> encoding_span() {
        return {laid_over<neldec::Encoding>(encodings.mutable_data()), static_cast<std::size_t>(values.size())};
    }
    std::span<neldec::EncodeStatus> status_span() {
        return {laid_over<neldec::EncodeStatus>(statuses.mutable_data()), static_cast<std::size_t>(values.size())};
    }
    // The tuple refers to these same arrays, so the elements are not copied, and it keeps them
    // alive once this object is gone.
    [[nodiscard]] py::tuple result() const {
        return py::make_tuple(encodings, values, statuses);
    }
};

template <typename Number>
py::tuple encode_numbers(const py::array_t<Number, py::array::c_style>& numbers, int rounding, unsigned threads) {
    const auto n = static_cast<std::size_t>(numbers.size());
    EncodeArrays out(n);
    const std::span<neldec::Encoding> encodings = out.encoding_span();
    const std::span<neldec::EncodeStatus> statuses = out.status_span();
    float* const values = out.values.mutable_data();
    const Number* const data = numbers.data();
    const auto encode_part = [&](std::size_t first, std::size_t last) {
        // Each run's values are decoded while its encodings are in cache.
        for (std::size_t start = first; start < last; start += encode_run) {
            const std::size_t m = std::min(encode_run, last - start);
            static_cast<void>(neldec::encode_values(std::span(data + start, m), encodings.subspan(start, m),
                                                    statuses.subspan(start, m),
                                                    static_cast<neldec::Rounding>(rounding)));
            fill_values(encodings.subspan(start, m), statuses.subspan(start, m), values + start);
        }
    };
    {
        const py::gil_scoped_release unlocked;
        in_parallel(n, encode_block, threads, encode_part);
    }
    return out.result();
}

// A str's UTF-8 bytes; none for one that has none (a lone surrogate),
// which is no decimal number either.
std::optional<std::string_view> utf8_of(PyObject* text) {
    Py_ssize_t size = 0;
    // The UTF-8 bytes belong to the str object, so the view returned below is good only while that
    // str lives. The interpreter must be held for this call.
    const char* const chars = PyUnicode_AsUTF8AndSize(text, &size);
    if (chars == nullptr) {
        // The failed call has set a Python exception. It must be cleared, or it would still be
        // pending when the caller returns a normal result.
        PyErr_Clear();
        return std::nullopt;
    }
    // The size is passed on rather than searched for, so a NUL inside the str stays part of the
    // text and makes it no number, instead of cutting it short after valid digits.
    return std::string_view(chars, static_cast<std::size_t>(size));
}

// Strings are looked at while the interpreter is held, then encoded without
// it, their UTF-8 bytes read in place: a tuple of them keeps each alive,
// whatever another thread does to the list meanwhile.
py::tuple encode_texts(const py::list& texts, int rounding, unsigned threads) {
    const py::tuple kept(texts);
    const std::size_t n = kept.size();
    std::vector<std::string_view> views(n);
    for (std::size_t i = 0; i < n; ++i) {
        PyObject* const item = PyTuple_GET_ITEM(kept.ptr(), static_cast<Py_ssize_t>(i));
        if (!PyUnicode_Check(item)) {
            throw py::type_error("expected a decimal string at index " + std::to_string(i) + ", got " +
                                 std::string(py::str(item->ob_type->tp_name)));
        }
        // A string without UTF-8 is left empty: not a decimal number.
        views[i] = utf8_of(item).value_or(std::string_view());
    }
    EncodeArrays out(n);
    const std::span<neldec::Encoding> encodings = out.encoding_span();
    const std::span<neldec::EncodeStatus> statuses = out.status_span();
    float* const values = out.values.mutable_data();
    const auto encode_part = [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            const neldec::EncodeResult r = neldec::encode(views[i], static_cast<neldec::Rounding>(rounding));
            encodings[i] = r.encoding;
            statuses[i] = r.status;
        }
        fill_values(encodings.subspan(first, last - first), statuses.subspan(first, last - first), values + first);
    };
    {
        const py::gil_scoped_release unlocked;
        in_parallel(n, text_block, threads, encode_part);
    }
    return out.result();
}

// The texts of float32 values as a numpy array of str, as wide as the
// longest.
py::array texts_of(const Floats& values, int format) {
    // This takes two passes, because a numpy str array has one width for all its elements and the
    // width must be known before the array is made. The first pass writes the texts end to end and
    // finds the longest; the second spreads them over rows of that width.
    const auto n = static_cast<std::size_t>(values.size());
    std::vector<char> all;
    std::vector<std::size_t> ends(n);
    // Starting from 1 gives an empty input the dtype U1.
    std::size_t width = 1;
    {
        const py::gil_scoped_release unlocked;
        // Twelve characters a value is only a first guess that saves reallocations; the vector
        // grows when the texts are longer.
        all.reserve(n * 12);
        // No text is longer than max_text_length, so this one buffer serves every value in turn.
        std::array<char, neldec::max_text_length> text{};
        for (std::size_t i = 0; i < n; ++i) {
            const std::to_chars_result r = neldec::to_chars(text.data(), text.data() + text.size(), values.data()[i],
                                                            static_cast<neldec::TextFormat>(format));
            all.insert(all.end(), text.data(), r.ptr);
            ends[i] = all.size();
            width = std::max(width, static_cast<std::size_t>(r.ptr - text.data()));
        }
    }
    // The array is made between the two unlocked blocks because importing and calling numpy needs
    // the interpreter. Its elements start uninitialised, so the second pass has to write every
    // character of every row.
    py::array out = py::module_::import("numpy").attr("empty")(n, "dtype"_a = "U" + std::to_string(width));
    // numpy stores a U element as four-byte code points, hence char32_t rather than char.
    auto* const chars = static_cast<char32_t*>(out.mutable_data());
    {
        const py::gil_scoped_release unlocked;
        std::size_t begin = 0;
        for (std::size_t i = 0; i < n; ++i) {
            char32_t* const row = chars + i * width;
            // copy widens each character and returns the end of the text, from which fill pads the
            // row with NULs. With a width of 5, "1" becomes one digit and four NULs. numpy drops
            // trailing NULs when it reads an element, so the padding does not show.
            std::fill(std::copy(all.data() + begin, all.data() + ends[i], row), row + width, U'\0');
            begin = ends[i];
        }
    }
    return out;
}

// Call this only for a neighbour whose exists flag is set, as explanation_dict does.
py::dict neighbour_dict(const neldec::NeighbourExplanation& n) {
    return py::dict("value"_a = n.value, "encoding"_a = triple(n.encoding), "shortest"_a = n.shortest.view());
}

// The library's explanation member for member, each field with its binary
// digits, and the whole of it as nelfp explain writes it.
py::dict explanation_dict(int control, int high, int low) {
    const neldec::Explanation x = neldec::explain(encoding(control, high, low));
    const neldec_rendering::ExplanationRows rows = neldec_rendering::explanation_rows(x);
    py::list fields;
    // rows.fields runs parallel to x.fields, so one index picks both a field and its binary
    // digits.
    for (std::size_t i = 0; i < x.fields.size(); ++i) {
        const neldec::FieldExplanation& f = x.fields[i];
        fields.append(py::dict("name"_a = f.name, "high_bit"_a = f.high_bit, "low_bit"_a = f.low_bit, "bits"_a = f.bits,
                               "digits"_a = rows.fields[i].digits, "meaning"_a = f.meaning,
                               "looked_at"_a = f.looked_at));
    }
    py::dict d("encoding"_a = triple(x.encoding), "valid"_a = x.valid, "fields"_a = fields,
               "mantissa_word"_a = x.mantissa_word, "mantissa"_a = x.mantissa, "base"_a = x.base,
               "exponent"_a = x.exponent, "neldec_line"_a = x.neldec_line.view(),
               "text"_a = neldec_rendering::explanation_text(x));
    // These keys exist only for a valid encoding, so Python code must look at "valid" before
    // reading them.
    if (x.valid) {
        d["value"] = x.value;
        d["exact_product"] = x.exact_product.view();
        d["exact"] = x.exact.view();
        d["shortest"] = x.shortest.view();
        d["fixed"] = x.fixed.view();
        d["rounding_error"] = x.rounding_error.view();
        d["is_exact"] = x.is_exact;
        d["relative_error"] = x.relative_error;
        // A value at an end of the range has no neighbour on that side, and the key then holds
        // None rather than being left out. The cast to py::object gives both arms of the
        // conditional one type.
        d["below"] = x.below.exists ? py::object(neighbour_dict(x.below)) : py::none();
        d["above"] = x.above.exists ? py::object(neighbour_dict(x.above)) : py::none();
    }
    return d;
}

// The status becomes an int, which is also its index in encode_status_names. Unlike the array
// calls, a failure here keeps the library's value 0 and encoding (0, 0, 0), so the caller has to
// check the status.
py::tuple encode_result(const neldec::EncodeResult& r) {
    return py::make_tuple(static_cast<int>(r.status), r.value, triple(r.encoding));
}

}  // namespace

PYBIND11_MODULE(_neldec, m) {
    m.doc() = "The neldec library's calls; use the neldec package, which checks their arguments.";
    m.attr("library_version") = std::string(neldec::version);
    m.attr("rounding_names") = names_of(neldec::roundings);
    m.attr("byte_order_names") = names_of(neldec::byte_orders);
    m.attr("text_format_names") = names_of(neldec::text_formats);
    m.attr("encode_status_names") = names_of(neldec::encode_statuses);
    m.attr("invalid_values_names") = std::vector<std::string>(neldec_records::invalid_values_names.begin(),
                                                              neldec_records::invalid_values_names.end());
    m.attr("max_encodings") = neldec::max_encodings;

    m.def(
        "rounding_meanings",
        [] { return words_of(neldec::roundings, [](neldec::Rounding r) { return neldec::meaning_of(r); }); },
        "What each rounding mode does, in rounding_names' order.");
    // The names are the record policy's, as nelfp and the page take them.
    m.def(
        "rounding_code",
        [](std::string_view name) {
            neldec::Rounding r{};
            return neldec_records::rounding_named(name, r) ? static_cast<int>(r) : -1;
        },
        "The rounding mode's number, or -1.");
    m.def(
        "byte_order_code",
        [](std::string_view name) {
            neldec::ByteOrder o{};
            return neldec_records::byte_order_named(name, o) ? static_cast<int>(o) : -1;
        },
        "The byte order's number, or -1.");
    m.def(
        "text_format_code",
        [](std::string_view name) {
            neldec::TextFormat f{};
            return neldec_records::text_format_named(name, f) ? static_cast<int>(f) : -1;
        },
        "The text format's number, or -1.");
    m.def(
        "invalid_values_code",
        [](std::string_view name) {
            neldec_records::InvalidValues v{};
            return neldec_records::invalid_values_named(name, v) ? static_cast<int>(v) : -1;
        },
        "The number of what invalid records' values are (nan, zero, mask), or -1.");
    m.def(
        "plan_records",
        [](std::uint64_t size, std::uint64_t skip, std::uint64_t stride, std::uint64_t count) -> py::tuple {
            const neldec_records::Layout layout{neldec::ByteOrder::control_high_low, skip, stride, count};
            if (const std::string_view problem = neldec_records::layout_problem(layout); !problem.empty()) {
                return py::make_tuple(0, std::string(problem));
            }
            const neldec_records::RecordPlan plan = neldec_records::plan_records(size, layout);
            const std::string problem = neldec_records::describe(plan.problem, layout);
            return py::make_tuple(plan.records, problem.empty() ? py::object(py::none()) : py::str(problem));
        },
        "size"_a, "skip"_a, "stride"_a, "count"_a,
        "The record policy's plan for a buffer: (records, None) or (records, what is wrong).");

    m.def(
        "record_count",
        [](std::size_t size, std::size_t stride) {
            return neldec::record_count(size, neldec::RecordLayout{neldec::ByteOrder::control_high_low, stride});
        },
        "How many whole records size bytes hold at a stride.");
    m.def("decode_records", &decode_records, "data"_a.noconvert(), "order"_a, "stride"_a, "count"_a, "invalid_nan"_a,
          "threads"_a,
          "Decodes up to count records of a flat uint8 array on up to threads threads: "
          "(float32 values, bool valid).");
    m.def(
        "decode_value",
        [](int control, int high, int low) {
            const neldec::DecodeResult r = neldec::decode(encoding(control, high, low));
            return py::make_tuple(r.valid, r.value);
        },
        "(valid, value) of three bytes.");
    m.def(
        "read_encoding",
        [](const py::str& text) -> std::optional<Triple> {
            const std::optional<std::string_view> chars = utf8_of(text.ptr());
            const std::optional<neldec::Encoding> e = chars ? neldec::read_encoding(*chars) : std::nullopt;
            return e ? std::optional(triple(*e)) : std::nullopt;
        },
        "The three bytes of a hex text such as '7D 00 2D', or None.");
    m.def(
        "hex_text",
        [](int control, int high, int low, std::string_view separator) {
            return neldec_rendering::hex_text(encoding(control, high, low), separator);
        },
        "'7D 00 2D' with the separator ' ', '7D002D' with none.");

    m.def("encode_doubles", &encode_numbers<double>, "numbers"_a.noconvert(), "rounding"_a, "threads"_a,
          "Encodes a flat float64 array on up to threads threads: ((n, 3) uint8 encodings, float32 values, uint8 "
          "statuses).");
    m.def("encode_floats", &encode_numbers<float>, "numbers"_a.noconvert(), "rounding"_a, "threads"_a,
          "Encodes a flat float32 array, as encode_doubles.");
    m.def("encode_texts", &encode_texts, "texts"_a, "rounding"_a, "threads"_a,
          "Encodes a list of decimal strings, as encode_doubles.");
    m.def(
        "encode_text",
        [](const py::str& text, int rounding) {
            return encode_result(neldec::encode(utf8_of(text.ptr()).value_or(std::string_view()),
                                                static_cast<neldec::Rounding>(rounding)));
        },
        "(status, value, encoding) of a decimal string.");
    m.def(
        "encode_double",
        [](double number, int rounding) {
            return encode_result(neldec::encode(number, static_cast<neldec::Rounding>(rounding)));
        },
        "(status, value, encoding) of a double.");

    m.def(
        "canonical_encoding",
        [](float value) -> std::optional<Triple> {
            const std::optional<neldec::Encoding> e = neldec::canonical_encoding(value);
            return e ? std::optional(triple(*e)) : std::nullopt;
        },
        "The canonical encoding of a float32 value, or None.");
    m.def(
        "encodings_of",
        [](float value) {
            std::array<neldec::Encoding, neldec::max_encodings> all{};
            const std::size_t n = std::min(neldec::encodings_of(value, all), all.size());
            std::vector<Triple> out;
            for (std::size_t i = 0; i < n; ++i) {
                out.push_back(triple(all[i]));
            }
            return out;
        },
        "Every encoding of a float32 value, canonical first.");

    m.def(
        "text",
        [](float value, int format) {
            return std::string(neldec::text_of(value, static_cast<neldec::TextFormat>(format)).view());
        },
        "The text of a float32 value.");
    m.def("texts", &texts_of, "values"_a.noconvert(), "format"_a, "The texts of a flat float32 array, as str array.");
    m.def("explain", &explanation_dict, "control"_a, "high"_a, "low"_a, "The explanation of three bytes, as a dict.");
}
