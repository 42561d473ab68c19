// Output records: the I, F, A and X fields of a line. The F and I fields
// of the output files are written by whole-number arithmetic straight into
// the line (the same text printf gives); other values go to std::to_chars,
// which gives that text too, in any locale.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "text/charconv.hpp"
#include "text/line.hpp"

namespace varnelix {


// Right-justifies text in w columns, or w asterisks when it does not fit.
static void justify(Line& line, int w, const char* text, int n) {
    if (n > w) {
        for (int k = 0; k < w; ++k) line.lit("*");
        return;
    }
    line.x(w - n).lit(std::string_view(text, static_cast<std::size_t>(n)));
}

// Decimal digits of v, most significant first; returns their number.
static int digits(unsigned long long v, char* out) {
    char rev[24];
    int n = 0;
    do {
        rev[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    for (int k = 0; k < n; ++k) out[k] = rev[n - 1 - k];
    return n;
}

Line& Line::i(int w, int value) {
    if (w > 0 && w < 12 && static_cast<std::size_t>(w) <= kCapacity - len_) {
        // Written right to left into place; a value that runs out of
        // columns gives asterisks.
        const bool negative = value < 0;
        unsigned magnitude = negative ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
        char* const start = buf_ + len_;
        char* p = start + w;
        do {
            if (p == start) return stars(w);
            *--p = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative) {
            if (p == start) return stars(w);
            *--p = '-';
        }
        while (p != start) *--p = ' ';
        len_ += static_cast<std::size_t>(w);
        return *this;
    }
    char text[16];
    int n = 0;
    const bool negative = value < 0;
    if (negative) text[n++] = '-';
    const unsigned long long magnitude =
        negative ? 0ULL - static_cast<unsigned long long>(static_cast<long long>(value)) : value;
    n += digits(magnitude, text + n);
    justify(*this, w, text, n);
    return *this;
}

Line& Line::stars(int w) {
    return fill(w, '*');
}

Line& Line::beyondDecimal(int w, int value) {
    long long decimal = 1, base36 = 1;
    for (int k = 0; k < w; ++k) decimal *= 10;
    for (int k = 1; k < w; ++k) base36 *= 36;
    if (w < 1 || w > 8 || value < decimal) return i(w, value);
    // Past the decimal range: base-36 numbers from "A000..." on, upper case
    // first, then lower case.
    static constexpr char kUpper[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static constexpr char kLower[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    long long v = value - decimal;
    const char* digits = kUpper;
    if (v >= 26 * base36) {
        v -= 26 * base36;
        digits = kLower;
        if (v >= 26 * base36) return stars(w);
    }
    v += 10 * base36;
    char text[8];
    for (int k = w - 1; k >= 0; --k) {
        text[k] = digits[v % 36];
        v /= 36;
    }
    return lit(std::string_view(text, static_cast<std::size_t>(w)));
}

// The eight decimal digits of v < 10^8 as text, most significant first, in
// the bytes of the result from the lowest: two lanes of four digits, split
// into two-digit and then one-digit lanes by multiplications.
static std::uint64_t eightDigits(std::uint64_t v) {
    const std::uint64_t hi = v / 10000, lo = v % 10000;
    std::uint64_t x = hi | (lo << 32);
    std::uint64_t y = ((x * 10486) >> 20) & 0x0000007F0000007FULL;  // /100 in each lane
    x = y | ((x - y * 100) << 16);
    y = ((x * 103) >> 10) & 0x000F000F000F000FULL;  // /10 in each lane
    x = y | ((x - y * 10) << 8);
    return x | 0x3030303030303030ULL;
}

// Writes the n-column text of q / 10^d (q < 10^8, d <= 7) right-justified
// in w <= 16 columns, with sign; at least 16 columns must be free in the
// buffer. Columns left of the text are blanks, which also removes the
// leading zeros of the digits (and a dropped zero integer part).
void Line::placeDigits8(int w, int d, int n, bool negative, std::uint64_t q) {
    const std::uint64_t digits = eightDigits(q);
    // Sixteen columns, the field at their end: lo the first eight, hi the
    // last eight, each column in the byte of its place from the lowest.
    std::uint64_t lo = 0x2020202020202020ULL;
    std::uint64_t hi;
    if (d == 0) {
        hi = digits;
    } else {
        // The digits with a point before the last d: columns 7 to 15.
        const int cut = 8 * (8 - d);
        const std::uint64_t fracMask = ~std::uint64_t{0} << cut;
        const std::uint64_t withPoint =
            (digits & ~fracMask) | (std::uint64_t{'.'} << cut) | ((digits & fracMask) << 8);
        lo = (lo & 0x00FFFFFFFFFFFFFFULL) | (withPoint << 56);
        hi = (withPoint >> 8) | ((digits >> 56) << 56);
    }
    // Blanks left of the text: the first 16 - n of the 16 columns.
    const int blanks = 16 - n;
    const std::uint64_t loBlank = blanks >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * blanks)) - 1;
    const std::uint64_t hiBlank = blanks <= 8 ? 0 : (std::uint64_t{1} << (8 * (blanks - 8))) - 1;
    lo = (lo & ~loBlank) | (0x2020202020202020ULL & loBlank);
    hi = (hi & ~hiBlank) | (0x2020202020202020ULL & hiBlank);
    // The sign in column 16 - n, set by masks (no branch on the sign) and
    // kept in registers: bytes just stored piecemeal and read back whole
    // would stall.
    const int signAt = 16 - n;
    const std::uint64_t sign = (std::uint64_t{0xff} << (8 * (signAt & 7))) & (0 - std::uint64_t{negative});
    const std::uint64_t inLo = 0 - std::uint64_t{signAt < 8};
    const std::uint64_t dashes = 0x2d2d2d2d2d2d2d2dULL;
    lo = (lo & ~(sign & inLo)) | (dashes & sign & inLo);
    hi = (hi & ~(sign & ~inLo)) | (dashes & sign & ~inLo);
    // The last w of the 16 columns to the front; columns past w are
    // overwritten by the next field.
    const unsigned __int128 all = (static_cast<unsigned __int128>(hi) << 64) | lo;
    const unsigned __int128 field = all >> (8 * (16 - w));
    const std::uint64_t out[2] = {static_cast<std::uint64_t>(field), static_cast<std::uint64_t>(field >> 64)};
    std::memcpy(buf_ + len_, out, 16);
    len_ += static_cast<std::size_t>(w);
}

// The fields of the output files: a float below 2^24 in magnitude, rounded
// as printf's "%.*f" rounds its exact binary value (half to even), written
// into place (all digits at once when there are
// at most eight).
bool Line::fixedInPlace(int w, int d, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>(bits >> 23 & 0xff);
    if (biased > 150 || d < 0 || d > 9 || w <= 0 || static_cast<std::size_t>(w) > kCapacity - len_) {
        return false;  // not finite, large, or an unusual field
    }
    static constexpr std::uint64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000,
                                               10000000, 100000000, 1000000000};
    const bool negative = bits >> 31;
    std::uint64_t mant = bits & 0x7fffff;
    if (biased != 0) mant |= 0x800000;
    const int shift = biased != 0 ? 150 - biased : 149;
    std::uint64_t whole, frac;
    if (shift <= 33) {
        // The whole part and the binary fraction apart, which spares a
        // division: frac * 10^d stays below 2^63. The same rounding as below,
        // half to even, where the parity of the last digit is that of the
        // scaled fraction, or of the whole part without decimals.
        whole = mant >> shift;
        frac = 0;
        if (shift > 0) {
            const std::uint64_t mask = (std::uint64_t{1} << shift) - 1;
            const std::uint64_t part = (mant & mask) * kPow10[d];
            frac = part >> shift;
            const std::uint64_t rest = part & mask;
            const std::uint64_t half = std::uint64_t{1} << (shift - 1);
            const std::uint64_t last = d > 0 ? frac : whole;
            frac += static_cast<std::uint64_t>(rest > half) | (static_cast<std::uint64_t>(rest == half) & last);
            const std::uint64_t carry = frac == kPow10[d];
            whole += carry;
            frac -= carry * kPow10[d];
        }
    } else {
        const std::uint64_t scaled = mant * kPow10[d];
        std::uint64_t q = 0;
        if (shift < 60) {
            q = scaled >> shift;
            const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
            const std::uint64_t half = std::uint64_t{1} << (shift - 1);
            if (rest > half || (rest == half && (q & 1))) ++q;
        }  // else below 2^-6: rounds to zero
        whole = q / kPow10[d];
        frac = q % kPow10[d];
    }
    // Columns: sign, the whole part (at least one digit), point and decimals.
    int wholeDigits = 1 + (whole >= 10) + (whole >= 100) + (whole >= 1000) + (whole >= 10000) +
                      (whole >= 100000) + (whole >= 1000000) + (whole >= 10000000);
    if (whole >= 100000000)
        for (std::uint64_t v = whole / 100000000; v != 0; v /= 10) ++wholeDigits;
    int n = (negative ? 1 : 0) + wholeDigits + (d > 0 ? d + 1 : 0);
    bool dropZero = false;
    if (n > w) {
        // A zero integer part is dropped when that makes the value fit.
        if (n - 1 == w && whole == 0 && d > 0) {
            dropZero = true;
            --n;
        } else {
            stars(w);
            return true;
        }
    }
    if (d <= 7 && wholeDigits + d <= 8 && w <= 16 && kCapacity - len_ >= 16) {
        placeDigits8(w, d, n, negative, whole * kPow10[d] + frac);
        return true;
    }
    char* const start = buf_ + len_;
    char* p = start + w;
    for (int k = 0; k < d; ++k) {
        *--p = static_cast<char>('0' + frac % 10);
        frac /= 10;
    }
    if (d > 0) *--p = '.';
    if (!dropZero) {
        do {
            *--p = static_cast<char>('0' + whole % 10);
            whole /= 10;
        } while (whole != 0);
    }
    if (negative) *--p = '-';
    while (p != start) *--p = ' ';
    len_ += static_cast<std::size_t>(w);
    return true;
}

Line& Line::f(int w, int d, float value) {
    if (fixedInPlace(w, d, value)) return *this;
    // Large values, many decimals: the exact decimal expansion, rounded as
    // printf's "%.*f" rounds it.
    char text[96];
    int n = 0;
    const auto [end, ec] = std::isfinite(value) && d >= 0 && d <= 40
                               ? fixedToChars(text, text + sizeof text - 1, static_cast<double>(value), d)
                               : std::to_chars_result{text, std::errc::value_too_large};
    if (ec == std::errc()) {
        n = static_cast<int>(end - text);
        if (n > w && n - 1 <= w) {
            // A zero integer part is dropped when that makes the value fit.
            char* zero = text[0] == '-' ? text + 1 : text;
            if (zero[0] == '0' && zero[1] == '.') {
                std::memmove(zero, zero + 1, static_cast<std::size_t>(n - (zero - text)));
                --n;
            }
        }
    } else {
        n = w + 1;  // no digits to show
    }
    justify(*this, w, text, n);
    return *this;
}

Line& Line::a(int w, std::string_view value) {
    if (static_cast<std::size_t>(w) > value.size()) {
        x(w - static_cast<int>(value.size()));
        return lit(value);
    }
    return lit(value.substr(0, static_cast<std::size_t>(w)));
}

Line& Line::field(int length, std::string_view value) {
    const std::size_t n = static_cast<std::size_t>(length);
    if (value.size() >= n) return lit(value.substr(0, n));
    lit(value);
    return x(static_cast<int>(n - value.size()));
}

}  // namespace varnelix
