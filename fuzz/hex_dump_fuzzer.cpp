// The hex dump reader, two ways. Its bytes written as one of the dumps it
// reads (xxd, xxd -p, od -tx1, od -An -tx1, hexdump -C, a typed list), in
// the tools' layouts with their '*' squeezes, must read back as exactly
// those bytes at their offsets; cut, pasted or joined, exactly those bytes
// or a problem before any wrong one. And any input, read whole or in parts of
// any size, must give the same bytes and the same problem, without a crash
// or a read past its end.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/hex_digits.hpp"
#include "records/hex_dump.hpp"

namespace {

// Aborts rather than asserts, so a failed check still ends the process when NDEBUG is defined and
// the fuzzer reports the input as a crash.
void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The bytes a dump gave, kept up to a bound; a '*' of many repeats, which
// offsets may claim, is counted past it.
constexpr std::uint64_t bytes_kept = 1U << 20U;

// What the reader gave over all parts. An empty problem means the whole text was read; total also
// counts the repeats that bytes leaves out.
struct Read {
    std::vector<std::uint8_t> bytes;
    std::uint64_t total = 0;
    neldec_records::DumpProblem problem;
    std::uint64_t origin = 0;
    bool origin_known = false;
};

// Feeds the text `part` characters at a time and gathers the runs after each call. `part` must not
// be 0, or the loop would never advance. Empty text goes straight to finish_dump.
Read read(std::string_view text, std::size_t part, neldec_records::DumpSettings settings) {
    neldec_records::DumpReader reader = neldec_records::start_dump(settings);
    Read out;
    // The argument is evaluated before the body runs, so reader.runs already holds what that
    // read_dump or finish_dump call produced. Runs are gathered even when the call reports a
    // problem, so the bytes ahead of a problem count too.
    const auto take = [&](neldec_records::DumpProblem p) {
        for (const neldec_records::DumpRun& run : reader.runs) {
            check(run.size != 0 && run.start + run.size <= reader.bytes.size() && run.times != 0);
            out.total += run.size * run.times;
            // The bound is tested before each whole copy. A 16-byte run repeated 1000000 times
            // adds 16000000 to total, but from empty only 65536 copies, 1048576 bytes, are stored.
            for (std::uint64_t i = 0; i < run.times && out.bytes.size() < bytes_kept; ++i) {
                out.bytes.insert(out.bytes.end(), reader.bytes.begin() + static_cast<std::ptrdiff_t>(run.start),
                                 reader.bytes.begin() + static_cast<std::ptrdiff_t>(run.start + run.size));
            }
        }
        out.problem = std::move(p);
        out.origin = reader.origin;
        out.origin_known = reader.origin_known;
        return out.problem.empty();
    };
    for (std::size_t at = 0; at < text.size(); at += part) {
        // Each part its own copy, exactly as long, so a read past it is caught.
        const std::string copy(text.substr(at, part));
        // The first problem ends the read, and finish_dump is then not called.
        if (!take(neldec_records::read_dump(reader, copy))) {
            return out;
        }
    }
    take(neldec_records::finish_dump(reader));
    return out;
}

// The fuzzer's bytes, taken a few at a time for the writer's choices.
struct Choices {
    std::span<const std::uint8_t> data;
    std::uint8_t next(std::uint8_t otherwise = 0) {
        // Running out of bytes is no error: the remaining choices all take the default, so a short
        // input still writes a complete dump.
        if (data.empty()) {
            return otherwise;
        }
        const std::uint8_t b = data.front();
        data = data.subspan(1);
        return b;
    }
};

// `value` in `radix`, at least `width` digits.
void put_number(std::string& out, std::uint64_t value, unsigned radix, std::size_t width, bool upper = false) {
    const std::string_view digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    // Digits come out lowest first, so each goes in at the front. Testing after the body gives 0
    // its one digit.
    do {
        text.insert(text.begin(), digits[value % radix]);
        value /= radix;
    } while (value != 0);
    // Only pads, never cuts: 10 in octal at width 7 becomes "0000012", while a longer number keeps
    // all its digits.
    out.append(text.size() < width ? width - text.size() : 0, '0');
    out += text;
}

void put_hex(std::string& out, std::uint64_t value, std::size_t width, bool upper = false) {
    put_number(out, value, 16, width, upper);
}

// od's offsets: seven digits in octal and decimal, six in hex.
void put_offset(std::string& out, std::uint64_t value, char radix) {
    put_number(out, value, radix == 'o' ? 8 : radix == 'd' ? 10 : 16, radix == 'x' ? 6 : 7);
}

char shown(std::uint8_t b) {
    // Bytes that look like hex digits or column marks stay as they are, so the character column
    // can hold text such as "ab" that must not be read back as data.
    return b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
}

std::string characters(std::span<const std::uint8_t> line) {
    std::string text;
    for (const std::uint8_t b : line) {
        text += shown(b);
    }
    return text;
}

// The lines of `data`, `width` bytes each, as a tool walks them, with the
// lines that repeat the one before squeezed into a '*' when `squeeze`
// allows it: squeeze(line, previous). `line_of` writes one line at its
// offset; `star` and the last line's writing are the form's.
// The last line may be squeezed too where an offset follows it.
template <typename LineOf, typename Squeeze>
void walk(std::string& out, std::span<const std::uint8_t> data, std::size_t width, bool last_too, LineOf&& line_of,
          Squeeze&& squeeze) {
    bool starred = false;
    for (std::size_t at = 0; at < data.size(); at += width) {
        const std::span<const std::uint8_t> line = data.subspan(at, std::min(width, data.size() - at));
        const bool last = at + width >= data.size();
        if (at >= width && (last_too || !last) && squeeze(line, data.subspan(at - width, width))) {
            if (!starred) {
                out += "*\n";
                starred = true;
            }
            // Only the writing is skipped; `at` still advances, so the next offset written shows
            // the gap.
            continue;
        }
        starred = false;
        line_of(at, line);
    }
}

bool same(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    // The four-iterator form compares lengths as well, so a short read is unequal even when its
    // bytes are a prefix.
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

bool zeros(std::span<const std::uint8_t> a) {
    return std::all_of(a.begin(), a.end(), [](std::uint8_t b) { return b == 0; });
}

std::string xxd(std::span<const std::uint8_t> data, Choices& c, std::uint64_t origin, bool upper) {
    const std::size_t width = 1 + c.next() % 32;
    // From 0 to width; 0 writes the digits with no blanks between them.
    const std::size_t group = c.next() % (width + 1);
    const bool autoskip = (c.next() & 1U) != 0;
    // Width of the digit column on a full line: two digits a byte and one blank between groups,
    // the group count rounded up. Width 16 in groups of 2 gives 32 + 8 - 1 = 39.
    const std::size_t area = group == 0 ? 2 * width : 2 * width + (width + group - 1) / group - 1;
    std::string out;
    // Only full all-zero lines after an all-zero line are squeezed; other repeats are written in
    // full.
    walk(
        out, data, width, false,
        [&](std::size_t at, std::span<const std::uint8_t> line) {
            put_hex(out, origin + at, 8);
            out += ": ";
            const std::size_t start = out.size();
            for (std::size_t i = 0; i < line.size(); ++i) {
                if (group != 0 && i != 0 && i % group == 0) {
                    out += ' ';
                }
                put_hex(out, line[i], 2, upper);
            }
            // A short last line is filled up to the full digit column, then two blanks, so its
            // characters line up with those above.
            out.append(area - (out.size() - start) + 2, ' ');
            out += characters(line) + "\n";
        },
        [&](auto line, auto previous) { return autoskip && line.size() == width && zeros(line) && zeros(previous); });
    return out;
}

std::string xxd_plain(std::span<const std::uint8_t> data, Choices& c, bool upper) {
    const std::size_t width = c.next() % 40;  // 0: one line, as xxd -p -c0
    std::string out;
    for (std::size_t i = 0; i < data.size(); ++i) {
        put_hex(out, data[i], 2, upper);
        // One test for both cases, so a last line that is exactly full gets a single newline. Five
        // bytes at width 2 make lines of 2, 2 and 1; no bytes make no text at all.
        if ((width != 0 && (i + 1) % width == 0) || i + 1 == data.size()) {
            out += '\n';
        }
    }
    return out;
}

std::string od(std::span<const std::uint8_t> data, Choices& c, std::uint64_t origin, char radix, bool offsets) {
    const std::size_t width = 1 + c.next() % 24;
    const bool with_characters = (c.next() & 1U) != 0;
    // Without offsets nothing would tell how many lines a '*' covers, so it is never written then,
    // and no choice byte is used up.
    const bool squeeze = offsets && (c.next() & 1U) != 0;
    std::string out;
    walk(
        out, data, width, true,
        [&](std::size_t at, std::span<const std::uint8_t> line) {
            if (offsets) {
                put_offset(out, origin + at, radix);
            }
            for (const std::uint8_t b : line) {
                out += ' ';
                put_hex(out, b, 2);
            }
            if (with_characters) {
                // Three columns for each missing byte, plus the gap of two: 10 bytes at width 16
                // get 20 blanks.
                out.append(3 * (width - line.size()) + 2, ' ');
                out += ">" + characters(line) + "<";
            }
            out += '\n';
        },
        [&](auto line, auto previous) { return squeeze && line.size() == width && same(line, previous); });
    if (offsets) {
        // The end offset settles the length of a '*' that runs to the end. It is written even for
        // empty data, unlike in hexdump below.
        put_offset(out, origin + data.size(), radix);
        out += '\n';
    }
    return out;
}

std::string hexdump(std::span<const std::uint8_t> data, Choices& c, std::uint64_t origin) {
    const bool squeeze = (c.next() & 1U) != 0;
    std::string out;
    walk(
        out, data, 16, true,
        [&](std::size_t at, std::span<const std::uint8_t> line) {
            put_hex(out, origin + at, 8);
            out += "  ";
            // Walks all 16 columns, filling missing bytes with blanks, so the gap after the eighth
            // and the character column stay in place on a short line.
            for (std::size_t i = 0; i < 16; ++i) {
                if (i < line.size()) {
                    put_hex(out, line[i], 2);
                    out += ' ';
                } else {
                    out += "   ";
                }
                if (i == 7) {
                    out += ' ';
                }
            }
            out += " |" + characters(line) + "|\n";
        },
        [&](auto line, auto previous) { return squeeze && line.size() == 16 && same(line, previous); });
    if (!data.empty()) {
        put_hex(out, origin + data.size(), 8);
        out += '\n';
    }
    return out;
}

std::string typed(std::span<const std::uint8_t> data, Choices& c) {
    std::string out = (c.next() & 1U) != 0 ? "# a list\n" : "";
    for (std::size_t i = 0; i < data.size(); ++i) {
        // One byte makes both choices: the low two bits the prefix, the top three one of the eight
        // separators. 0xA4 gives "0x" and, at index 5, the note. Once the choices run out, each
        // byte gets "0x" and a blank.
        const std::uint8_t how = c.next();
        if ((how & 3U) == 0) {
            out += "0x";
        }
        put_hex(out, data[i], 2, true);
        const std::string_view separators[] = {" ", ",", "; ", "\t", "\n", "  # a note\n", ":", " "};
        out += i + 1 == data.size() ? std::string_view("\n") : separators[how >> 5U];
    }
    return out;
}

struct Written {
    std::string text;
    neldec_records::DumpSettings settings{neldec_records::OffsetRadix::hex, true};
    bool ambiguous = false;  // a lone run of digits, read as no bytes or as bytes
};

// `data` written as form `form`.
Written write_form(std::uint8_t form, std::span<const std::uint8_t> data, Choices& choices, std::uint64_t origin,
                   std::uint8_t how) {
    const bool upper = (how & 1U) != 0;
    const char radix = "odx"[(how >> 1U) % 3];
    Written w;
    switch (form) {
    case 0:
    case 1:
        w.text = xxd(data, choices, origin, upper);
        break;
    case 2:
        w.text = xxd_plain(data, choices, upper);
        w.settings.radix = neldec_records::OffsetRadix::unstated;
        w.ambiguous = w.text.find('\n') + 1 == w.text.size() && w.text.size() >= 7 && w.text.size() <= 17 &&
                      w.text.find_first_not_of("0123456789abcdef\n") == std::string::npos;
        break;
    case 3:
        w.text = od(data, choices, 0, 'x', false);
        w.settings.radix = neldec_records::OffsetRadix::unstated;
        break;
    case 4:
        w.text = od(data, choices, origin, radix, true);
        w.settings.radix = radix == 'o'   ? neldec_records::OffsetRadix::octal
                           : radix == 'd' ? neldec_records::OffsetRadix::decimal
                                          : neldec_records::OffsetRadix::hex;
        break;
    case 5:
        w.text = hexdump(data, choices, origin);
        break;
    default:
        w.text = typed(data, choices);
        w.settings.radix = neldec_records::OffsetRadix::unstated;
        break;
    }
    return w;
}

void written_forms_read_back(Choices c) {
    const std::uint8_t form = c.next() % 7;
    const std::uint64_t origin = (form == 4 || form == 5) ? c.next() * 37ULL : 0;
    const std::uint8_t how = c.next();
    const std::size_t part = 1 + c.next() % 64;
    Choices choices{c.data.subspan(0, std::min<std::size_t>(c.data.size(), 24))};
    const std::span<const std::uint8_t> data = c.data.subspan(std::min<std::size_t>(c.data.size(), 24));
    const Written w = write_form(form, data, choices, origin, how);
    const Read got = read(w.text, part, w.settings);
    if (w.ambiguous) {
        check(!got.problem.empty());
        return;
    }
    if (!got.problem.empty()) {
        std::fprintf(stderr, "line %llu: '%s': %s\n---\n%s---\n", static_cast<unsigned long long>(got.problem.line),
                     got.problem.token.c_str(), got.problem.what.c_str(), w.text.c_str());
    }
    check(got.problem.empty());
    check(same(got.bytes, data) && got.total == data.size());
    check(data.empty() || !got.origin_known || got.origin == (form == 4 || form == 5 ? origin : 0));
}

// The n-th of the places in `text` where `is_place` holds, n taken round.
template <typename IsPlace>
std::size_t nth_place(const std::string& text, std::size_t n, IsPlace&& is_place) {
    const auto count = static_cast<std::size_t>(std::count_if(text.begin(), text.end(), is_place));
    if (count == 0) {
        return std::string::npos;
    }
    n %= count;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_place(text[i]) && n-- == 0) {
            return i;
        }
    }
    return std::string::npos;
}

// A dump as it is cut, pasted or joined: lines set in from one on, blanks
// spaced anew, line ends changed to CR LF or CR, a digit lost, or two dumps
// of different forms one after the other.
std::string mangled(std::string text, Choices& c) {
    const std::uint8_t how = c.next();
    const std::uint8_t where = c.next();
    switch (how % 4) {
    case 0: {
        const std::string_view indents[] = {" ", "  ", "    ", "\t"};
        std::string out;
        std::size_t line = 0;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = std::min(text.find('\n', at), text.size() - 1);
            out += line++ >= where % 4 ? indents[how >> 6U] : "";
            out.append(text, at, end - at + 1);
            at = end + 1;
        }
        return out;
    }
    case 1:
        for (std::uint8_t k = 0; k < 1 + how / 64; ++k) {
            const std::size_t at = nth_place(text, where + 13U * k, [](char ch) { return ch == ' '; });
            if (at != std::string::npos) {
                text.replace(at, 1, (how & 4U) != 0 ? "\t" : "  ");
            }
        }
        return text;
    case 2: {
        std::string out;
        for (const char ch : text) {
            out += ch == '\n' ? ((how & 4U) != 0 ? "\r\n" : "\r") : std::string(1, ch);
        }
        return out;
    }
    default: {
        const std::size_t at =
            nth_place(text, where * 7U + how, [](char ch) { return neldec_records::hex_digit(ch) >= 0; });
        if (at != std::string::npos) {
            text.erase(at, 1);
        }
        return text;
    }
    }
}

// What is read of a dump cut, pasted or joined is exactly its bytes, or
// what comes before a problem is the start of them: never a wrong byte.
void cut_pasted_and_joined_read_right_or_not_at_all(Choices c) {
    const std::uint8_t form = c.next() % 7;
    const std::uint8_t other = (form + 1 + c.next() % 6) % 7;
    const std::uint8_t how = c.next();
    const bool join = (how & 8U) != 0;
    const std::size_t part = 1 + c.next() % 64;
    Choices choices{c.data.subspan(0, std::min<std::size_t>(c.data.size(), 24))};
    const std::span<const std::uint8_t> data = c.data.subspan(std::min<std::size_t>(c.data.size(), 24));
    const std::size_t half = join ? data.size() / 2 : data.size();
    Written w = write_form(form, data.first(half), choices, 0, how);
    if (join) {
        w.text += write_form(other, data.subspan(half), choices, 0, how).text;
    } else {
        w.text = mangled(std::move(w.text), choices);
    }
    const Read got = read(w.text, part, w.settings);
    const bool right = got.problem.empty() ? same(got.bytes, data) && got.total == data.size()
                                           : got.total <= data.size() && same(got.bytes, data.first(got.bytes.size()));
    if (!right) {
        std::fprintf(stderr, "line %llu: '%s': %s, %zu bytes of %zu\n---\n%s---\n",
                     static_cast<unsigned long long>(got.problem.line), got.problem.token.c_str(),
                     got.problem.what.c_str(), got.bytes.size(), data.size(), w.text.c_str());
    }
    if (got.problem.empty()) {
        check(same(got.bytes, data) && got.total == data.size());
    } else {
        check(got.total <= data.size() && same(got.bytes, data.first(got.bytes.size())));
    }
}

void any_text_reads_alike_in_parts(std::span<const std::uint8_t> data) {
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    for (const bool shown : {false, true}) {
        const neldec_records::DumpSettings settings{neldec_records::OffsetRadix::unstated, shown};
        // One more than the size, so the text goes in as one part; this is the reference for the
        // split reads.
        const Read whole = read(text, text.size() + 1, settings);
        // Parts of 1 break inside every number, offset and line; 3 and 16 move the breaks to other
        // places.
        for (const std::size_t part : {std::size_t{1}, std::size_t{3}, std::size_t{16}}) {
            const Read parts = read(text, part, settings);
            check(parts.bytes == whole.bytes && parts.total == whole.total);
            check(parts.problem.what == whole.problem.what && parts.problem.line == whole.problem.line);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::span<const std::uint8_t> input(data + 1, size - 1);
    if ((data[0] & 3U) == 3U) {
        cut_pasted_and_joined_read_right_or_not_at_all({input});
    } else if ((data[0] & 1U) != 0) {
        written_forms_read_back({input});
    } else {
        any_text_reads_alike_in_parts(input);
    }
    return 0;
}
