#include "pair_scan.hpp"

#include <algorithm>

#include "dump_forms/forms.hpp"
#include "held_bytes.hpp"

namespace neldec_records::dump {
namespace {

DumpProblem end_token(PairScan& s, std::uint64_t line) {
    if (s.in_token && (s.refused || s.high >= 0 || s.digits == 0)) {
        return problem(line, s.token, "not hex byte pairs");
    }
    s.in_token = false;
    s.high = -1;
    return {};
}

void give_byte(DumpReader& r, std::uint8_t byte, std::uint64_t line) {
    r.bytes.push_back(byte);
    if (!r.runs.empty() && r.runs.back().times == 1 && r.runs.back().start + r.runs.back().size + 1 == r.bytes.size()) {
        ++r.runs.back().size;
    } else {
        r.runs.push_back({r.bytes.size() - 1, 1, 1});
    }
    r.last_line = line;
}

// The common cases, runs of whole pairs with one blank between them (xxd
// -p, od -An -tx1), read two digits at a time from piece[at] on, the token
// state kept for a message: where they end, `at` when there are none.
std::size_t take_pair_runs(DumpReader& r, std::string_view piece, std::size_t at, std::uint64_t line) {
    PairScan& s = r.scan;
    const std::size_t start = r.bytes.size();
    // Room for every pair the rest could hold, cut to what it held.
    r.bytes.resize(start + (piece.size() - at) / 2);
    std::uint8_t* out = r.bytes.data() + start;
    std::size_t end = at;
    std::size_t token_start = at;
    for (;;) {
        std::size_t run_end = end;
        for (; run_end + 1 < piece.size(); run_end += 2) {
            const int high = hex_digit(piece[run_end]);
            const int low = hex_digit(piece[run_end + 1]);
            if ((high | low) < 0) {
                break;
            }
            *out++ = static_cast<std::uint8_t>(high << 4 | low);
        }
        if (run_end == end) {
            break;
        }
        token_start = end;
        end = run_end;
        // One blank, then a pair: the token ended whole, the next begins.
        if (end + 2 >= piece.size() || piece[end] != ' ' || hex_digit(piece[end + 1]) < 0 ||
            hex_digit(piece[end + 2]) < 0) {
            break;
        }
        ++end;
    }
    r.bytes.resize(static_cast<std::size_t>(out - r.bytes.data()));
    if (end == at) {
        return at;
    }
    extend_runs(r, start, line);
    if (token_start > at) {
        s.token.clear();
        s.digits = 0;
        s.prefixed = false;
    }
    s.token.append(
        piece.substr(token_start, std::min(end - token_start, token_quoted - std::min(token_quoted, s.token.size()))));
    s.digits += end - token_start;
    return end;
}

// Adds `c`, a character no pair has, or one after it, to the token, which
// is quoted up to its separator wherever the line's parts are cut; true
// once the token is to be refused: at that separator, or once no more of
// it would be shown.
bool refused_token_ends(PairScan& s, char c) {
    if (is_separator(c) || c == '#') {
        return true;
    }
    if (!s.in_token) {
        s.in_token = true;
        s.token.clear();
    }
    s.refused = true;
    s.line_start = false;
    s.token += c;
    return s.token.size() >= token_quoted;
}

}  // namespace

// Reads a part of line `line`, a list of pairs; `line_ends` when the line
// ends after it.
DumpProblem scan_pairs(DumpReader& r, std::string_view piece, bool line_ends, std::uint64_t line) {
    PairScan& s = r.scan;
    for (std::size_t i = 0; i < piece.size() && !s.note; ++i) {
        const char c = piece[i];
        const int d = hex_digit(c);
        if (s.refused) {
            if (refused_token_ends(s, c)) {
                return end_token(s, line);
            }
        } else if (d >= 0) {
            if (!s.in_token) {
                s.in_token = true;
                s.token.clear();
                s.digits = 0;
                s.prefixed = false;
            }
            s.line_start = false;
            if (s.high < 0) {
                if (const std::size_t end = take_pair_runs(r, piece, i, line); end > i) {
                    i = end - 1;
                    continue;
                }
            }
            if (s.token.size() < token_quoted) {
                s.token += c;
            }
            ++s.digits;
            if (s.high < 0) {
                s.high = d;
            } else {
                give_byte(r, static_cast<std::uint8_t>(s.high << 4 | d), line);
                s.high = -1;
            }
        } else if (is_separator(c) || c == '#') {
            if (DumpProblem p = end_token(s, line); !p.empty()) {
                return p;
            }
            s.note = c == '#';
        } else if ((c == 'x' || c == 'X') && s.in_token && !s.prefixed && s.token == "0") {
            s.prefixed = true;
            s.digits = 0;
            s.high = -1;
            s.token += c;
        } else if (c == '*' && s.line_start) {
            return problem(line, "*", std::string(repeat_without_offsets));
        } else if (refused_token_ends(s, c)) {
            return end_token(s, line);
        }
    }
    if (line_ends) {
        if (DumpProblem p = end_token(s, line); !p.empty()) {
            return p;
        }
        s.note = false;
        s.line_start = true;
    }
    return {};
}

std::size_t take_pair_lines(DumpReader& r, std::string_view text) {
    const PairScan& s = r.scan;
    if (s.in_token || s.high >= 0 || s.note || !s.line_start) {
        return 0;
    }
    // Room for every pair `text` could hold, which stays for the next part.
    if (r.pairs.size() < text.size() / 2) {
        r.pairs.resize(text.size() / 2);
    }
    std::uint8_t* const first = r.pairs.data();
    std::uint8_t* out = first;
    std::size_t taken = 0;
    std::size_t digits = 0;  // of the line before, if it was one of 8 or more ending in an LF
    std::size_t spaced = 0;  // of the line before, if it was od -An -tx1's of 16 pairs or a multiple
    const std::uint64_t lines = r.lines;
    for (;;) {
        // Most lines are as long as the one before.
        if (digits != 0 && text.size() - taken > digits && text[taken + digits] == '\n' &&
            hex_pairs(text.data() + taken, digits, out)) {
            out += digits / 2;
            ++r.lines;
            taken += digits + 1;
            continue;
        }
        if (spaced != 0 && text.size() - taken > spaced && text[taken + spaced] == '\n' &&
            od_pairs(text.data() + taken, spaced, out)) {
            out += spaced / 3;
            ++r.lines;
            taken += spaced + 1;
            continue;
        }
        std::size_t at = taken;
        std::uint8_t* line_out = out;
        for (; text.size() - at >= 8; at += 8) {
            const std::uint64_t word = hex_word::load(text.data() + at);
            if (hex_word::not_digits(word) != 0) {
                break;
            }
            hex_word::store(hex_word::bytes_of(word), line_out);
            line_out += 4;
        }
        for (; text.size() - at >= 2; at += 2) {
            const int high = hex_digit(text[at]);
            const int low = hex_digit(text[at + 1]);
            if ((high | low) < 0) {
                break;
            }
            *line_out++ = static_cast<std::uint8_t>(high << 4 | low);
        }
        std::size_t end = at;
        if (end < text.size() && text[end] == '\r') {
            ++end;
        }
        if (at != taken && end != text.size() && text[end] == '\n') {
            digits = end == at && at - taken >= 8 ? at - taken : 0;
            spaced = 0;
            out = line_out;
            ++r.lines;
            taken = end + 1;
            continue;
        }
        // od -An -tx1's lines: their shape proved as their bytes are read.
        const std::size_t lf = text.find('\n', taken);
        if (lf == std::string_view::npos) {
            break;
        }
        std::string_view line = text.substr(taken, lf - taken);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::size_t pairs = spaced_pairs(line, out);
        if (pairs == 0) {
            break;
        }
        // " hh" over and over, without a CR: the next lines of its length at once.
        spaced = line.size() == lf - taken && line.size() == 3 * pairs && line.front() == ' ' ? line.size() : 0;
        digits = 0;
        out += pairs;
        ++r.lines;
        taken = lf + 1;
    }
    if (r.lines != lines) {
        const std::size_t start = r.bytes.size();
        r.bytes.insert(r.bytes.end(), first, out);
        extend_runs(r, start, r.lines);
    }
    return taken;
}

}  // namespace neldec_records::dump
