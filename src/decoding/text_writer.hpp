#pragma once

// Texts written in place, digit by digit, from exact decimals: for the
// portable texts and the exact product.
#include <neldec/number_text.hpp>

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "exact_decimal.hpp"

namespace neldec::inline v2::detail {

// The exact text of the smallest negative subnormal float, "-0." and 149
// places, is the longest text of all.
static_assert(max_text_length >= 3 + 149);

// Writes a text in place. One that would not fit is not cut but left
// empty, as no text is; the tests write the longest of every kind.
struct Writer {
    NumberText text{};
    bool cut = false;

    void put(char c) noexcept {
        if (cut) {
            return;
        }
        if (text.size == text.chars.size()) {
            cut = true;
            text.size = 0;
            return;
        }
        text.chars[text.size++] = c;
    }
    void put(std::string_view s) noexcept {
        for (const char c : s) {
            put(c);
        }
    }
};

// Every digit, with a point only where there is a fraction.
inline void write_plain(Writer& out, bool negative, const Decimal& d) noexcept {
    if (negative) {
        out.put('-');
    }
    if (d.count == 0) {
        out.put('0');
        return;
    }
    const int highest = std::max(d.exponent - 1, 0);
    const int lowest = std::min(d.exponent - d.count, 0);
    for (int place = highest; place >= lowest; --place) {
        if (place == -1) {
            out.put('.');
        }
        out.put(static_cast<char>('0' + digit_at(d, place)));
    }
}

inline void write_exponent_form(Writer& out, bool negative, const Decimal& d) noexcept {
    if (negative) {
        out.put('-');
    }
    out.put(d.digits[0]);
    if (d.count > 1) {
        out.put('.');
        out.put(std::string_view(d.digits.data() + 1, static_cast<std::size_t>(d.count - 1)));
    }
    const int exponent = d.exponent - 1;
    out.put(exponent < 0 ? "e-" : "e+");
    const int magnitude = std::abs(exponent);
    if (magnitude >= 100) {
        out.put(static_cast<char>('0' + magnitude / 100));
    }
    out.put(static_cast<char>('0' + magnitude / 10 % 10));
    out.put(static_cast<char>('0' + magnitude % 10));
}

inline bool write_special(Writer& out, float value) noexcept {
    if (std::isnan(value)) {
        out.put(std::signbit(value) ? "-nan" : "nan");
        return true;
    }
    if (std::isinf(value)) {
        out.put(value < 0 ? "-inf" : "inf");
        return true;
    }
    return false;
}

}  // namespace neldec::inline v2::detail
