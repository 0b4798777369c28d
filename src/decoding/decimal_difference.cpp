#include "decimal_difference.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "exact_decimal.hpp"

namespace neldec::inline v2::detail {
namespace {

// The next place below `place` that holds a digit of either, or no_place.
std::int64_t next_place_below(const Combination& c, std::int64_t place) noexcept {
    std::int64_t next = no_place;
    for (const PlacedDigits* d : {&c.larger, &c.smaller}) {
        if (!d->empty() && place - 1 >= d->bottom) {
            next = std::max(next, std::min(place - 1, d->top));
        }
    }
    return next;
}

// Finds what the places below `place` carry into it (1) or borrow from it.
void settle(Combination& c, std::int64_t place) noexcept {
    if (!c.unsettled && c.settled_at < place) {
        return;  // the places between were neutral
    }
    c.unsettled = false;
    c.carry = 0;
    c.settled_at = no_place;
    for (std::int64_t at = next_place_below(c, place); at != no_place;) {
        const int raw = c.raw(at);
        if (c.sum ? raw != 9 : raw != 0) {
            c.settled_at = at;
            c.carry = c.sum ? (raw > 9 ? 1 : 0) : (raw < 0 ? 1 : 0);
            return;
        }
        // A sum's gap between the two is not neutral: its places add to 0.
        at = c.sum ? at - 1 : next_place_below(c, at);
        if (c.sum && at < c.lowest()) {
            return;
        }
    }
}

int digit_at(Combination& c, std::int64_t place) noexcept {
    settle(c, place);
    const int digit = c.raw(place) + (c.sum ? c.carry : -c.carry);
    return digit < 0 ? digit + 10 : digit % 10;
}

// The sign of |a| - |b|.
int compare_magnitudes(const PlacedDigits& a, const PlacedDigits& b) noexcept {
    Combination c{a, b};
    const std::int64_t top = c.top();
    if (top == no_place) {
        return 0;
    }
    settle(c, top + 1);
    return c.settled_at == no_place ? 0 : (c.carry != 0 ? -1 : 1);
}

// Beyond these, a difference is written with an exponent: 1e-30, 1e+40.
constexpr std::int64_t plain_below = -30;
constexpr std::int64_t plain_above = 40;

// Drops the zeros that end a fraction, and a point that ends the text.
void trim_fraction(Output& out, char* begin) noexcept {
    if (std::find(begin, out.at, '.') == out.at) {
        return;
    }
    while (out.at[-1] == '0') {
        --out.at;
    }
    if (out.at[-1] == '.') {
        --out.at;
    }
}

// Writes digits at places top, top - 1, ... from next_digit(place), which
// gives them for places down to `last`, and zeros below; plainly, or with an
// exponent, whichever `plain` says. Stops at `last` or the range's end.
template <typename NextDigit>
void put_digits(Output& out, std::int64_t top, std::int64_t last, bool plain, NextDigit next_digit) noexcept {
    char* const begin = out.at;
    if (!plain) {
        out.put(static_cast<char>('0' + next_digit(top)));
        out.put('.');
        for (std::int64_t place = top - 1; place >= last && !out.full; --place) {
            out.put(static_cast<char>('0' + next_digit(place)));
        }
        if (!out.full) {
            trim_fraction(out, begin);
        }
        put_exponent(out, top);
        return;
    }
    if (top < 0) {
        out.put("0.");
        for (std::int64_t place = -1; place > top && !out.full; --place) {
            out.put('0');
        }
    }
    for (std::int64_t place = top; (place >= last || place >= 0) && !out.full; --place) {
        if (place == -1 && top >= 0) {
            out.put('.');
        }
        out.put(static_cast<char>('0' + (place >= last ? next_digit(place) : 0)));
    }
    if (!out.full) {
        trim_fraction(out, begin);
    }
}

bool is_plain(std::int64_t top) noexcept {
    return top >= plain_below && top < plain_above;
}

// The combination's magnitude rounded up after a few digits: more than it,
// by less than a unit in the last digit kept.
constexpr int bound_digits = 20;

}  // namespace

// The digits of 0.d1 d2 ... * 10^exponent.
PlacedDigits placed(std::string_view digits, std::int64_t exponent) noexcept {
    PlacedDigits d;
    d.digits = digits;
    d.point = digits.find('.');
    d.top = exponent - 1;
    const std::size_t last = digits.find_last_not_of("0.");
    d.bottom = d.top + 1;
    if (last != std::string_view::npos) {
        d.bottom = d.top - static_cast<std::int64_t>(last > d.point ? last - 1 : last);
    }
    return d;
}

PlacedDigits placed(const Decimal& d) noexcept {
    return placed(std::string_view(d.digits.data(), static_cast<std::size_t>(d.count)), d.exponent);
}

bool difference_of(bool a_negative, const PlacedDigits& a, bool b_negative, const PlacedDigits& b, Combination& c,
                   bool& below) noexcept {
    if (a.empty()) {
        a_negative = b_negative;
    }
    if (b.empty()) {
        b_negative = a_negative;
    }
    c = Combination{a, b, a_negative != b_negative};
    below = a_negative;
    if (!c.sum) {
        const int order = compare_magnitudes(a, b);
        if (order == 0) {
            return false;
        }
        if (order < 0) {
            c = Combination{b, a};
            below = !a_negative;
        }
    }
    return true;
}

void put_exponent(Output& out, std::int64_t exponent) noexcept {
    out.put(exponent < 0 ? "e-" : "e+");
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), exponent < 0 ? -exponent : exponent);
    out.put(std::string_view(digits.data(), static_cast<std::size_t>(end.ptr - digits.data())));
}

bool put_exactly(Output& out, Combination c, bool always_plain) noexcept {
    std::int64_t top = c.top();
    while (digit_at(c, top) == 0) {
        --top;
    }
    put_digits(out, top, c.lowest(), always_plain || is_plain(top),
               [&](std::int64_t place) { return digit_at(c, place); });
    return !out.full;
}

void put_bound(Output& out, Combination c, bool cut_is_bound) noexcept {
    std::int64_t top = c.top();
    while (digit_at(c, top) == 0) {
        --top;
    }
    std::array<int, 24> digits{};  // a carry, then bound_digits
    static_assert(digits.size() > bound_digits);
    for (int i = 0; i < bound_digits; ++i) {
        digits[static_cast<std::size_t>(i) + 1] = digit_at(c, top - i);
    }
    if (!cut_is_bound) {
        int i = bound_digits;
        for (; digits[static_cast<std::size_t>(i)] == 9; --i) {
            digits[static_cast<std::size_t>(i)] = 0;
        }
        ++digits[static_cast<std::size_t>(i)];
    }
    const int first = digits[0] != 0 ? 0 : 1;
    top += 1 - first;
    int count = bound_digits + 1;
    while (digits[static_cast<std::size_t>(count - 1)] == 0) {
        --count;
    }
    const std::int64_t last = top - (count - first) + 1;
    put_digits(out, top, last, is_plain(top),
               [&](std::int64_t place) { return digits[static_cast<std::size_t>(top - place + first)]; });
}

}  // namespace neldec::inline v2::detail
