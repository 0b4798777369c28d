#include <neldec/number_text.hpp>
#include <neldec/three_byte_encoding.hpp>
#include <neldec/three_byte_value.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>
#include <version>

#include "bits.hpp"
#include "decimal_number.hpp"
#include "exact_decimal.hpp"
#include "portable_text.hpp"

#if defined(__cpp_lib_to_chars)
#define NELDEC_HAVE_FLOAT_TO_CHARS 1
#else
#define NELDEC_HAVE_FLOAT_TO_CHARS 0
#endif

namespace neldec::inline v2 {
namespace {

using detail::Decimal;
using detail::exact_decimal;

// The digit of a decimal with weight 10^place: digits[0] has place
// exponent - 1.
int digit_at(const Decimal& d, int place) noexcept {
    const int index = d.exponent - 1 - place;
    return index >= 0 && index < d.count ? d.digits[static_cast<std::size_t>(index)] - '0' : 0;
}

// The sign of |a| - |b|.
int compare(const Decimal& a, const Decimal& b) noexcept {
    if (a.count == 0 || b.count == 0) {
        return (a.count != 0 ? 1 : 0) - (b.count != 0 ? 1 : 0);
    }
    if (a.exponent != b.exponent) {
        return a.exponent > b.exponent ? 1 : -1;
    }
    const int common = std::min(a.count, b.count);
    for (int i = 0; i < common; ++i) {
        const char x = a.digits[static_cast<std::size_t>(i)];
        const char y = b.digits[static_cast<std::size_t>(i)];
        if (x != y) {
            return x > y ? 1 : -1;
        }
    }
    return a.count == b.count ? 0 : (a.count > b.count ? 1 : -1);
}

// Drops the zeros at either end, keeping the value.
void normalize(Decimal& d) noexcept {
    int first = 0;
    while (first < d.count && d.digits[static_cast<std::size_t>(first)] == '0') {
        ++first;
    }
    std::copy(d.digits.begin() + first, d.digits.begin() + d.count, d.digits.begin());
    d.count -= first;
    d.exponent -= first;
    while (d.count > 0 && d.digits[static_cast<std::size_t>(d.count - 1)] == '0') {
        --d.count;
    }
    if (d.count == 0) {
        d.exponent = 0;
    }
}

// Decimal differences of any length, digit by digit from the top, for
// value - number and for the rounding error. A number's digits are read in
// place, where they stand in its text.
struct PlacedDigits {
    std::string_view digits;  // may hold one decimal point
    std::size_t point = std::string_view::npos;
    std::int64_t top = 0;     // the place of the first digit: it weighs 10^top
    std::int64_t bottom = 1;  // the place of the last one not 0; above top for zero

    [[nodiscard]] bool empty() const noexcept {
        return bottom > top;
    }
    [[nodiscard]] int at(std::int64_t place) const noexcept {
        if (place > top || place < bottom) {
            return 0;
        }
        auto index = static_cast<std::size_t>(top - place);
        if (index >= point) {
            ++index;
        }
        return digits[index] - '0';
    }
};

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

constexpr std::int64_t no_place = std::numeric_limits<std::int64_t>::min();

// larger - smaller, or the two added, from the top down. The digit at a place
// is the two digits' difference (or sum) less the borrow from the places
// below (or plus their carry), which the first place below that is not
// neutral (a difference of 0, a sum of 9) settles.
struct Combination {
    PlacedDigits larger;
    PlacedDigits smaller;
    bool sum = false;
    std::int64_t settled_at = 0;  // the place that settled `carry`, or no_place
    int carry = 0;
    bool unsettled = true;

    [[nodiscard]] int raw(std::int64_t place) const noexcept {
        return sum ? larger.at(place) + smaller.at(place) : larger.at(place) - smaller.at(place);
    }
    [[nodiscard]] std::int64_t top() const noexcept {
        return std::max(larger.empty() ? no_place : larger.top, smaller.empty() ? no_place : smaller.top) +
               (sum ? 1 : 0);
    }
    [[nodiscard]] std::int64_t lowest() const noexcept {
        return std::min(larger.bottom, smaller.bottom);
    }
};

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

// a - b as a sign (`below`: a < b) and a combination of magnitudes; false
// when it is 0.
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

struct Output {
    char* at = nullptr;
    char* end = nullptr;
    bool full = false;

    void put(char ch) noexcept {
        if (at == end) {
            full = true;
        } else {
            *at++ = ch;
        }
    }
    void put(std::string_view s) noexcept {
        for (const char ch : s) {
            put(ch);
        }
    }
};

// Beyond these, a difference is written with an exponent: 1e-30, 1e+40.
constexpr std::int64_t plain_below = -30;
constexpr std::int64_t plain_above = 40;

void put_exponent(Output& out, std::int64_t exponent) noexcept {
    out.put(exponent < 0 ? "e-" : "e+");
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), exponent < 0 ? -exponent : exponent);
    out.put(std::string_view(digits.data(), static_cast<std::size_t>(end.ptr - digits.data())));
}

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

// Writes the combination's digits, every one: false when they do not fit.
bool put_exactly(Output& out, Combination c, bool always_plain) noexcept {
    std::int64_t top = c.top();
    while (digit_at(c, top) == 0) {
        --top;
    }
    put_digits(out, top, c.lowest(), always_plain || is_plain(top),
               [&](std::int64_t place) { return digit_at(c, place); });
    return !out.full;
}

// The combination's magnitude rounded up after a few digits: more than it,
// by less than a unit in the last digit kept.
constexpr int bound_digits = 20;

// When `cut_is_bound`, the digits are only cut, for a magnitude known to lie
// below them.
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

PlacedDigits placed(const Decimal& d) noexcept {
    return placed(std::string_view(d.digits.data(), static_cast<std::size_t>(d.count)), d.exponent);
}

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
void write_plain(Writer& out, bool negative, const Decimal& d) noexcept {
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

void write_exponent_form(Writer& out, bool negative, const Decimal& d) noexcept {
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

bool write_special(Writer& out, float value) noexcept {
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

// The first `count` digits of d, plus one unit in the last of them when
// `up`.
Decimal truncated(const Decimal& d, int count, bool up) noexcept {
    Decimal result{};
    result.exponent = d.exponent;
    result.count = count;
    std::copy(d.digits.begin(), d.digits.begin() + count, result.digits.begin());
    if (up) {
        int i = count - 1;
        for (; i >= 0 && result.digits[static_cast<std::size_t>(i)] == '9'; --i) {
            result.digits[static_cast<std::size_t>(i)] = '0';
        }
        if (i >= 0) {
            ++result.digits[static_cast<std::size_t>(i)];
        } else {
            result.digits[0] = '1';
            result.count = 1;
            ++result.exponent;
        }
    }
    normalize(result);
    return result;
}

// Whether the digits of d after the first `count` weigh more than half a
// unit in the last kept digit (1), less (-1), or exactly half (0).
int rest_against_half(const Decimal& d, int count) noexcept {
    const char next = d.digits[static_cast<std::size_t>(count)];
    if (next != '5') {
        return next > '5' ? 1 : -1;
    }
    return d.count > count + 1 ? 1 : 0;
}

// The shortest decimal that reads back as |value|: the fewest digits inside
// the float's rounding interval (its ends included when the significand is
// even, as ties go to even), and of those the nearest to the value.
Decimal shortest_digits(float magnitude) noexcept {
    const Decimal exact = exact_decimal(magnitude);
    const auto v = static_cast<double>(magnitude);
    const auto below = static_cast<double>(std::nextafter(magnitude, 0.0F));
    const float next = std::nextafter(magnitude, std::numeric_limits<float>::infinity());
    const double above = std::isinf(next) ? v + (v - below) : static_cast<double>(next);
    const Decimal low = exact_decimal((v + below) / 2);
    const Decimal high = exact_decimal((v + above) / 2);
    const bool ends_included = (detail::bit_cast<std::uint32_t>(magnitude) & 1U) == 0;
    const auto inside = [&](const Decimal& d) {
        const int from_low = compare(d, low);
        const int from_high = compare(d, high);
        return ends_included ? from_low >= 0 && from_high <= 0 : from_low > 0 && from_high < 0;
    };
    for (int count = 1; count < exact.count; ++count) {
        const int rest = rest_against_half(exact, count);
        const bool last_is_odd = (exact.digits[static_cast<std::size_t>(count - 1)] - '0') % 2 != 0;
        const bool nearer_is_up = rest > 0 || (rest == 0 && last_is_odd);
        const Decimal nearer = truncated(exact, count, nearer_is_up);
        if (inside(nearer)) {
            return nearer;
        }
        const Decimal farther = truncated(exact, count, !nearer_is_up);
        if (inside(farther)) {
            return farther;
        }
    }
    return exact;
}

// mantissa * base ^ exponent as a decimal, exactly.
Decimal exact_product(std::uint8_t control, std::uint16_t word, bool& negative) noexcept {
    const ControlFields fields = read_control_byte(control);
    const std::int32_t mantissa = read_mantissa(control, word);
    const int exponent = fields.exponent;
    negative = mantissa < 0;
    const auto magnitude = static_cast<std::uint32_t>(std::abs(mantissa));
    if (!fields.decimal_base) {
        // At most 16 significant bits: a float, exactly.
        return exact_decimal(std::ldexp(static_cast<double>(magnitude), exponent));
    }
    Decimal d{};
    std::array<char, 8> reversed{};
    int count = 0;
    for (std::uint32_t rest = magnitude; rest != 0; rest /= 10) {
        reversed[static_cast<std::size_t>(count++)] = static_cast<char>('0' + rest % 10);
    }
    for (int i = 0; i < count; ++i) {
        d.digits[static_cast<std::size_t>(i)] = reversed[static_cast<std::size_t>(count - 1 - i)];
    }
    d.count = count;
    d.exponent = count + exponent;
    normalize(d);
    return d;
}

// Two decimals of a float below 2^63 in magnitude. The float times 100 is
// exact in a double (24 bits times 7), and so is its part after the point,
// so the hundredths round half to even by plain comparisons, whatever the
// rounding mode. From 2^52 on, the value is whole.
struct Hundredths {
    bool negative;
    std::uint64_t whole;
    unsigned hundredths;  // 0-99
};

[[gnu::always_inline]] inline Hundredths hundredths_of(float value) noexcept {
    const double magnitude = std::fabs(static_cast<double>(value));
    const double scaled = magnitude * 100;
    if (scaled >= 0x1p52) {
        return {std::signbit(value), static_cast<std::uint64_t>(static_cast<std::int64_t>(magnitude)), 0};
    }
    // Through signed integers, which the values fit: converting to unsigned costs a branch.
    const auto kept = static_cast<std::uint64_t>(static_cast<std::int64_t>(scaled));
    const double rest = scaled - static_cast<double>(static_cast<std::int64_t>(kept));
    // Without a branch: random records fall either way at random.
    const std::uint64_t up = static_cast<std::uint64_t>(rest > 0.5) | (static_cast<std::uint64_t>(rest == 0.5) & kept);
    const std::uint64_t hundredths = kept + up;
    return {std::signbit(value), hundredths / 100, static_cast<unsigned>(hundredths % 100)};
}

// The magnitude below which a fixed text is written without exact decimal
// arithmetic: every value the three bytes hold is below it.
constexpr float fast_fixed_limit = 0x1p66F;

// The longest fixed text below fast_fixed_limit: a sign, 20 digits, ".", two.
constexpr std::size_t longest_fast_fixed = 24;

constexpr std::string_view digit_pairs =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the two digits of n (below 100) at `out`.
void put_pair(char* out, unsigned n) noexcept {
    const std::size_t at = std::size_t{2} * n;
    out[0] = digit_pairs[at];
    out[1] = digit_pairs[at + 1];
}

// The eight decimal digits of n (below 10^8), one a byte, the first in the
// lowest byte: its halves, quarters and digits split apart in parallel
// lanes, with multiplications that divide exactly in their range.
std::uint64_t eight_digits(std::uint32_t n) noexcept {
    const std::uint64_t halves = n / 10'000U | std::uint64_t{n % 10'000U} << 32U;
    const std::uint64_t high_pairs = (halves * 10'486U) >> 20U & 0x7F'0000'007FULL;
    const std::uint64_t pairs = high_pairs | (halves - high_pairs * 100U) << 16U;
    const std::uint64_t tens = (pairs * 103U) >> 10U & 0x000F'000F'000F'000FULL;
    return tens | (pairs - tens * 10U) << 8U;
}

// Stores the eight bytes of `text` at `out`, the lowest first.
void store_eight(char* out, std::uint64_t text) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &text, sizeof text);
    } else {
        for (int i = 0; i < 8; ++i) {
            out[i] = static_cast<char>(text >> (8 * i) & 0xFFU);
        }
    }
}

constexpr std::uint64_t ascii_zeros = 0x3030'3030'3030'3030ULL;

// Writes n (below 10^8) as one eight-byte store, moved past the leading
// zeros: no branch on the number's length, which random records would
// mostly mispredict. Eight bytes must have room.
char* write_leading(char* out, std::uint32_t n) noexcept {
    const std::uint64_t digits = eight_digits(n);
    // Leading zero digits, at most seven: 0 keeps its one digit.
    const int zeros = std::countr_zero(digits | std::uint64_t{1} << 56U) / 8;
    store_eight(out, (digits | ascii_zeros) >> (8 * zeros));
    return out + 8 - zeros;
}

// Writes n (below 10^8) as eight digits.
char* write_eight(char* out, std::uint32_t n) noexcept {
    store_eight(out, eight_digits(n) | ascii_zeros);
    return out + 8;
}

// Writes `whole`, from 10^8 on, apart from the short ones so that
// they need no registers saved.
[[gnu::noinline]] char* write_long_whole(char* out, std::uint64_t whole) noexcept {
    constexpr std::uint64_t eight = 100'000'000;
    if (whole < eight * eight) {
        out = write_leading(out, static_cast<std::uint32_t>(whole / eight));
    } else {
        out = write_leading(out, static_cast<std::uint32_t>(whole / (eight * eight)));
        out = write_eight(out, static_cast<std::uint32_t>(whole / eight % eight));
    }
    return write_eight(out, static_cast<std::uint32_t>(whole % eight));
}

// Writes the text of `h` at `out`, which has room for longest_fast_fixed
// characters, and returns its end: this is the text that dumps of millions
// of records are written in.
[[gnu::always_inline]] inline char* write_hundredths(char* out, const Hundredths& h) noexcept {
    // The sign of random data is a coin toss: written always, kept or not.
    *out = '-';
    out += h.negative ? 1 : 0;
    out = h.whole < 100'000'000 ? write_leading(out, static_cast<std::uint32_t>(h.whole))
                                : write_long_whole(out, h.whole);
    *out = '.';
    put_pair(out + 1, h.hundredths);
    return out + 3;
}

// From 2^63 on a float is a whole multiple of 2^40, so below 2^66 a
// quarter of it is exact in 64 bits; and 10^8 is 4 times 25,000,000.
[[gnu::noinline]] char* write_huge_whole(char* out, float value) noexcept {
    *out = '-';
    out += std::signbit(value) ? 1 : 0;
    const auto quarter = static_cast<std::uint64_t>(std::fabs(static_cast<double>(value)) / 4);
    out = write_long_whole(out, quarter / 25'000'000);
    out = write_eight(out, static_cast<std::uint32_t>(quarter % 25'000'000 * 4));
    *out = '.';
    put_pair(out + 1, 0);
    return out + 3;
}

// Writes the fixed text of a value below fast_fixed_limit at `out`, which
// has room for longest_fast_fixed characters, and returns its end.
[[gnu::always_inline]] inline char* write_fast_fixed(char* out, float value) noexcept {
    return std::fabs(value) < 0x1p63F ? write_hundredths(out, hundredths_of(value)) : write_huge_whole(out, value);
}

}  // namespace

namespace detail {

NumberText portable_fixed_text(float value) noexcept {
    Writer out;
    if (write_special(out, value)) {
        return out.text;
    }
    if (std::fabs(value) < fast_fixed_limit) {
        std::array<char, longest_fast_fixed> text{};
        const char* const end = write_fast_fixed(text.data(), value);
        out.put(std::string_view(text.data(), static_cast<std::size_t>(end - text.data())));
        return out.text;
    }
    const Decimal d = exact_decimal(value);
    // Hundredths, most significant first, then rounded half to even on the rest.
    std::array<int, 48> digits{};
    const int highest = std::max(d.exponent - 1, 0);
    int count = 0;
    for (int place = highest; place >= -2; --place) {
        digits[static_cast<std::size_t>(count++)] = digit_at(d, place);
    }
    const int next = digit_at(d, -3);
    const bool more = d.exponent - d.count < -3;
    const bool odd = digits[static_cast<std::size_t>(count - 1)] % 2 != 0;
    bool carry = next > 5 || (next == 5 && (more || odd));
    for (int i = count - 1; carry && i >= 0; --i) {
        carry = ++digits[static_cast<std::size_t>(i)] == 10;
        if (carry) {
            digits[static_cast<std::size_t>(i)] = 0;
        }
    }
    if (std::signbit(value)) {
        out.put('-');
    }
    if (carry) {
        out.put('1');
    }
    for (int i = 0; i < count; ++i) {
        if (i == count - 2) {
            out.put('.');
        }
        out.put(static_cast<char>('0' + digits[static_cast<std::size_t>(i)]));
    }
    return out.text;
}

NumberText portable_shortest_text(float value) noexcept {
    Writer out;
    if (write_special(out, value)) {
        return out.text;
    }
    if (value == 0) {
        out.put(std::signbit(value) ? "-0" : "0");
        return out.text;
    }
    const Decimal digits = shortest_digits(std::fabs(value));
    // Written out plainly, a shortest text that ends in zeros before the
    // point is no longer than the float's own integer digits, which are
    // nearer to it.
    Writer plain;
    write_plain(plain, (value < 0), (digits.exponent > digits.count) ? exact_decimal(value) : digits);
    Writer exponent_form;
    write_exponent_form(exponent_form, value < 0, digits);
    return plain.text.size <= exponent_form.text.size ? plain.text : exponent_form.text;
}

NumberText portable_exact_text(float value) noexcept {
    Writer out;
    if (!write_special(out, value)) {
        write_plain(out, std::signbit(value), exact_decimal(value));
    }
    return out.text;
}

}  // namespace detail

// Integer arithmetic is the faster way here, whatever the C++ library.
NumberText fixed_text(float value) noexcept {
    return detail::portable_fixed_text(value);
}

#if NELDEC_HAVE_FLOAT_TO_CHARS
namespace {

template <typename Value, typename... Format>
NumberText to_chars_text(Value value, Format... format) noexcept {
    NumberText text{};
    const auto [end, error] = std::to_chars(text.chars.data(), text.chars.data() + text.chars.size(), value, format...);
    text.size = error == std::errc{} ? static_cast<std::size_t>(end - text.chars.data()) : 0;
    return text;
}

}  // namespace

NumberText shortest_text(float value) noexcept {
    return to_chars_text(value);
}

NumberText exact_text(float value) noexcept {
    // Every float's exact value ends within 149 places after the point.
    NumberText text = to_chars_text(static_cast<double>(value), std::chars_format::fixed, 149);
    const std::string_view digits = text.view();
    if (digits.find('.') != std::string_view::npos) {
        while (text.size > 0 && text.chars[text.size - 1] == '0') {
            --text.size;
        }
        if (text.size > 0 && text.chars[text.size - 1] == '.') {
            --text.size;
        }
    }
    return text;
}
#else

NumberText shortest_text(float value) noexcept {
    return detail::portable_shortest_text(value);
}

NumberText exact_text(float value) noexcept {
    return detail::portable_exact_text(value);
}
#endif

NumberText exact_product_text(std::uint8_t control, std::uint16_t word) noexcept {
    bool negative = false;
    const Decimal product = exact_product(control, word, negative);
    Writer out;
    write_plain(out, negative, product);
    return out.text;
}

NumberText rounding_error_text(std::uint8_t control, std::uint16_t word) noexcept {
    bool negative = false;
    const Decimal product = exact_product(control, word, negative);
    const float value = decode_three_byte_value(control | control_byte::valid, word >> 8U, word & 0xFFU).value;
    const Decimal stored = exact_decimal(value);
    NumberText text{};
    Output out{text.chars.data(), text.chars.data() + text.chars.size()};
    Combination c;
    bool below = false;
    if (difference_of(negative, placed(stored), negative, placed(product), c, below)) {
        if (below) {
            out.put('-');
        }
        put_exactly(out, c, true);
    } else {
        out.put('0');
    }
    text.size = static_cast<std::size_t>(out.at - text.chars.data());
    return text;
}

NumberText exact_product_text(Encoding e) noexcept {
    return exact_product_text(e.control, mantissa_word(e));
}

NumberText rounding_error_text(Encoding e) noexcept {
    return rounding_error_text(e.control, mantissa_word(e));
}

NumberText text_of(float value, TextFormat format) noexcept {
    switch (format) {
    case TextFormat::shortest:
        return shortest_text(value);
    case TextFormat::exact:
        return exact_text(value);
    case TextFormat::fixed:
        break;
    }
    return fixed_text(value);
}

namespace {

// to_chars for all but the common case, apart so that the common case
// needs no room on the stack.
[[gnu::noinline]] std::to_chars_result to_chars_other(char* first, char* last, float value,
                                                      TextFormat format) noexcept {
    const NumberText text = text_of(value, format);
    if (static_cast<std::size_t>(last - first) < text.size || text.size == 0) {
        return {last, std::errc::value_too_large};
    }
    return {std::copy_n(text.chars.data(), text.size, first), std::errc{}};
}

}  // namespace

std::to_chars_result to_chars(char* first, char* last, float value, TextFormat format) noexcept {
    // Fixed texts straight into the caller's buffer, the common case.
    if (format == TextFormat::fixed && std::fabs(value) < fast_fixed_limit &&
        static_cast<std::size_t>(last - first) >= longest_fast_fixed) {
        return {write_fast_fixed(first, value), std::errc{}};
    }
    return to_chars_other(first, last, value, format);
}

DifferenceResult write_difference(char* first, char* last, float value, std::string_view number) noexcept {
    detail::DecimalNumber n;
    if (!std::isfinite(value) || !detail::parse_decimal_number(number, n)) {
        return {first, std::errc::invalid_argument, false};
    }
    const Decimal v = exact_decimal(value);
    const PlacedDigits number_digits = placed(n.digits, n.exponent);
    Combination c;
    bool negative = false;
    if (!difference_of(std::signbit(value), placed(v), n.negative, number_digits, c, negative)) {
        if (first == last) {
            return {last, std::errc::value_too_large, false};
        }
        *first = '0';
        return {first + 1, std::errc{}, true};
    }
    if (!n.capped) {
        Output out{first, last};
        out.put(negative ? '-' : '+');
        if (put_exactly(out, c, false)) {
            return {out.at, std::errc{}, true};
        }
    }
    Output out{first, last};
    // A number whose exponent reached the cap lies yet farther from 1: the
    // difference then lies beyond a huge one, or within a tiny one.
    const bool beyond = n.capped && n.exponent > 0;
    out.put(negative == beyond ? '<' : '>');
    out.put(negative ? '-' : '+');
    if (beyond) {
        out.put('1');
        put_exponent(out, n.exponent - 2);
    } else {
        put_bound(out, c, n.capped && v.count == 0);
    }
    if (out.full) {
        return {last, std::errc::value_too_large, false};
    }
    return {out.at, std::errc{}, false};
}

}  // namespace neldec::inline v2
