#include "text/format.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "text/error.hpp"

namespace varnelix {

Line& Line::lit(std::string_view text) {
    std::size_t n = text.size();
    if (n > kCapacity - len_) n = kCapacity - len_;
    if (n == 0) return *this;  // an empty view may hold a null pointer, which memcpy must not get
    std::memcpy(buf_ + len_, text.data(), n);
    len_ += n;
    return *this;
}

Line& Line::fill(int w, char c) {
    std::size_t n = w > 0 ? static_cast<std::size_t>(w) : 0;
    if (n > kCapacity - len_) n = kCapacity - len_;
    std::memset(buf_ + len_, c, n);
    len_ += n;
    return *this;
}

Line& Line::x(int n) { return fill(n, ' '); }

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

// The text printf's "%.*f" gives for a float: its exact binary value rounded
// half to even at d decimals. Whole-number arithmetic is exact for the
// fields written here; larger values or more decimals go to the C library.
static int fixedText(char* text, std::size_t cap, int d, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = bits >> 31;
    const int biased = static_cast<int>(bits >> 23 & 0xff);
    std::uint64_t mant = bits & 0x7fffff;
    int exp2 = -149;  // subnormal
    if (biased != 0) {
        mant |= 0x800000;
        exp2 = biased - 150;
    }
    static constexpr std::uint64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000,
                                               10000000, 100000000, 1000000000};
    if (d < 0 || d > 9 || exp2 > 0) {
        return std::snprintf(text, cap, "%.*f", d, static_cast<double>(value));
    }
    // mant * 10^d < 2^54; the value is that over 2^-exp2, rounded.
    const std::uint64_t scaled = mant * kPow10[d];
    const int shift = -exp2;
    std::uint64_t q = 0;
    if (shift == 0) {
        q = scaled;
    } else if (shift < 60) {
        q = scaled >> shift;
        const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        if (rest > half || (rest == half && (q & 1))) ++q;
    }  // else below 2^-6: rounds to zero
    int n = 0;
    if (negative) text[n++] = '-';
    n += digits(q / kPow10[d], text + n);
    if (d > 0) {
        text[n++] = '.';
        std::uint64_t frac = q % kPow10[d];
        for (int k = d - 1; k >= 0; --k) {
            text[n + k] = static_cast<char>('0' + frac % 10);
            frac /= 10;
        }
        n += d;
    }
    text[n] = '\0';
    return n;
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
// as fixedText does, written into place (all digits at once when there are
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
    char text[64];
    int n = 0;
    if (std::isfinite(value)) {
        n = fixedText(text, sizeof text, d, value);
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

// ---------------------------------------------------------------------------

Writer::Writer(int fd, std::FILE* stream, std::string name)
    : fd_(fd), stream_(stream), name_(std::move(name)) {
    if (fd_ >= 0) buf_.reset(new char[kBufferSize]);
}

Writer::Writer(Writer&& other) noexcept
    : fd_(other.fd_), stream_(other.stream_), buf_(std::move(other.buf_)), used_(other.used_),
      name_(std::move(other.name_)) {
    other.fd_ = -1;
    other.stream_ = nullptr;
    other.used_ = 0;
}

Writer::~Writer() {
    if (fd_ >= 0) {
        const int saved = errno;
        drain();
        ::close(fd_);
        errno = saved;
    }
}

Writer Writer::create(const std::string& path) {
    // The modes fopen(path, "w") would use.
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        throw Error("varnelix: cannot create '" + path + "': " + std::strerror(errno));
    }
    return Writer(fd, nullptr, path);
}

Writer Writer::standardOutput() { return Writer(-1, stdout, "standard output"); }

void Writer::fail() const {
    int code = errno;
    throw Error("varnelix: cannot write '" + name_ + "': " +
                (code ? std::strerror(code) : "write error"));
}

bool Writer::drain() {
    std::size_t done = 0;
    while (done < used_) {
        const ssize_t n = ::write(fd_, buf_.get() + done, used_ - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0) {
            errno = 0;  // nothing written and no reason given
            used_ = 0;
            return false;
        } else if (errno != EINTR) {
            used_ = 0;  // a failed block is dropped, not retried at close
            return false;
        }
    }
    used_ = 0;
    return true;
}

void Writer::putSlow(std::string_view text) {
    errno = 0;
    if (fd_ < 0) {
        if (!stream_) fail();  // moved from
        if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size() ||
            std::fputc('\n', stream_) == EOF) {
            fail();
        }
        return;
    }
    // A line is far shorter than the buffer: one drain makes room.
    if (!drain()) fail();
    std::memcpy(buf_.get(), text.data(), text.size());
    used_ = text.size();
    buf_[used_++] = '\n';
}

void Writer::close() {
    errno = 0;
    if (fd_ >= 0) {
        bool failed = !drain();
        const int code = errno;
        const int fd = fd_;
        fd_ = -1;
        buf_.reset();
        if (::close(fd) != 0 && !failed) failed = true;
        else errno = code;
        if (failed) fail();
        return;
    }
    if (!stream_) return;
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) fail();
}

// ---------------------------------------------------------------------------
// Number reading. The text is first brought into a canonical decimal form
// (sign, digits, point, exponent) and then converted by strtof, which rounds
// to the nearest single-precision value.

namespace {

constexpr std::size_t kNumberMax = 96;

struct Number {
    char text[kNumberMax + 16];
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

constexpr float kDecimalPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// Parses [sign] digits [. digits] [exponent], with the exponent written as
// E, e, D or d plus an optionally signed integer, or as a sign plus an
// integer. Without a point, the last `implied` digits are the fraction.
bool canonical(std::string_view s, int implied, Number& out) {
    if (s.empty() || s.size() > kNumberMax) return false;
    std::size_t p = 0;
    bool negative = false;
    if (s[p] == '+' || s[p] == '-') negative = s[p++] == '-';
    std::size_t intStart = p;
    while (p < s.size() && isDigit(s[p])) ++p;
    std::string_view intDigits = s.substr(intStart, p - intStart);
    std::string_view fracDigits;
    bool point = false;
    if (p < s.size() && s[p] == '.') {
        point = true;
        std::size_t fracStart = ++p;
        while (p < s.size() && isDigit(s[p])) ++p;
        fracDigits = s.substr(fracStart, p - fracStart);
    }
    if (intDigits.empty() && fracDigits.empty()) return false;
    std::string_view expSign, expDigits;
    if (p < s.size()) {
        char c = s[p];
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd') ++p;
        else if (c != '+' && c != '-') return false;
        if (p < s.size() && (s[p] == '+' || s[p] == '-')) expSign = s.substr(p++, 1);
        std::size_t expStart = p;
        while (p < s.size() && isDigit(s[p])) ++p;
        expDigits = s.substr(expStart, p - expStart);
        if (expDigits.empty() || p != s.size()) return false;
    }
    if (!point && implied > 0) {
        std::size_t n = intDigits.size();
        std::size_t cut = n > static_cast<std::size_t>(implied) ? n - implied : 0;
        fracDigits = intDigits.substr(cut);
        intDigits = intDigits.substr(0, cut);
    }
    char* o = out.text;
    if (negative) *o++ = '-';
    *o++ = '0';
    std::memcpy(o, intDigits.data(), intDigits.size());
    o += intDigits.size();
    *o++ = '.';
    if (!point && implied > 0) {  // leading zeros of a short implied fraction
        for (std::size_t k = fracDigits.size(); k < static_cast<std::size_t>(implied); ++k) *o++ = '0';
    }
    if (!fracDigits.empty()) std::memcpy(o, fracDigits.data(), fracDigits.size());  // may hold no pointer
    o += fracDigits.size();
    if (!expDigits.empty()) {
        *o++ = 'e';
        if (!expSign.empty()) *o++ = expSign[0];
        // A very long exponent only decides between overflow and zero.
        while (expDigits.size() > 1 && expDigits[0] == '0') expDigits.remove_prefix(1);
        if (expDigits.size() > 6) expDigits = "999999";
        std::memcpy(o, expDigits.data(), expDigits.size());
        o += expDigits.size();
    }
    *o = '\0';
    return true;
}

bool convert(const Number& number, float& value) {
    errno = 0;
    char* end = nullptr;
    float v = std::strtof(number.text, &end);
    if (!std::isfinite(v)) return false;
    value = v;
    return true;
}

// The common field: [sign] digits [. digits], at most 2^24 in its digits
// and at most ten decimals. Both the digits and the power of ten are exact
// floats, so the one division rounds as strtof does; anything else goes
// the long way.
bool fastDecimal(std::string_view s, int implied, float& value) {
    std::size_t p = 0;
    bool negative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
    std::uint32_t n = 0;
    int count = 0, decimals = -1;
    for (; p < s.size(); ++p) {
        const char c = s[p];
        if (c == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (!isDigit(c)) return false;
        n = n * 10 + static_cast<std::uint32_t>(c - '0');
        if (n > (1u << 24)) return false;
        ++count;
        if (decimals >= 0) ++decimals;
    }
    if (count == 0) return false;
    if (decimals < 0) decimals = implied > 0 ? implied : 0;
    if (decimals > 10) return false;
    const float v = static_cast<float>(n) / kDecimalPowers[decimals];
    value = negative ? -v : v;
    return true;
}

// Flags (0x80) in the bytes of v that are zero, exact for every byte.
std::uint64_t zeroBytes(std::uint64_t v) {
    constexpr std::uint64_t k7f = 0x7F7F7F7F7F7F7F7FULL;
    return ~(((v & k7f) + k7f) | v | k7f);
}

// An eight-column field (the coordinates) of the shape [blanks] [sign]
// digits [. digits], read at once: the bytes are classified together, the
// point taken out and the digits combined by multiplications. The value is
// that of fastDecimal; any other shape returns false.
bool eightColumnDecimal(const char* p, int implied, float& value) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kFlags = 0x8080808080808080ULL;
    std::uint64_t x;
    std::memcpy(&x, p, 8);  // column 1 in the lowest byte
    auto equal = [x](unsigned char c) { return zeroBytes(x ^ (kOnes * c)); };
    const std::uint64_t blank = equal(' ');
    const std::uint64_t point = equal('.');
    const std::uint64_t sign = equal('-') | equal('+');
    // A digit: high nibble 3, low nibble below 10 (adding 0x76 leaves it
    // below 0x80, without a carry into the next byte).
    const std::uint64_t digit =
        zeroBytes((x & 0xF0F0F0F0F0F0F0F0ULL) ^ 0x3030303030303030ULL) &
        ~((x & 0x0F0F0F0F0F0F0F0FULL) + 0x7676767676767676ULL) & kFlags;
    if ((blank | point | sign | digit) != kFlags || digit == 0) return false;
    const std::uint64_t blankBytes = (blank >> 7) * 0xff;
    if ((blankBytes & (blankBytes + 1)) != 0) return false;  // blanks only in front
    // A sign only right after the blanks, a point at most once.
    if (sign != 0 && sign != ((blankBytes + 1) << 7)) return false;
    if ((point & (point - 1)) != 0) return false;
    std::uint64_t u = x & 0x0F0F0F0F0F0F0F0FULL & ((digit >> 7) * 0xff);
    int places = implied > 0 ? implied : 0;
    if (point != 0) {
        const std::uint64_t at = point >> 7;  // 1 in the byte of the point
        const std::uint64_t before = at - 1;
        const std::uint64_t after = ~(before | (at * 0xff));
        u = ((u & before) << 8) | (u & after);  // the digits closed up
        places = 7 - __builtin_ctzll(at) / 8;
    }
    // Digit pairs, then groups of four, then all eight.
    u = (u * 10 + (u >> 8)) & 0x00FF00FF00FF00FFULL;
    u = (u * 100 + (u >> 16)) & 0x0000FFFF0000FFFFULL;
    u = (u * 10000 + (u >> 32)) & 0xFFFFFFFFULL;
    if (u > (1u << 24) || places > 10) return false;
    const float v = static_cast<float>(static_cast<std::uint32_t>(u)) / kDecimalPowers[places];
    value = (sign & equal('-')) != 0 ? -v : v;
    return true;
}

// Copies the field without its blanks; false when that is too long.
bool squeeze(std::string_view field, char* buf, std::size_t cap, std::size_t& len) {
    len = 0;
    for (char c : field) {
        if (c == ' ') continue;
        if (len == cap) return false;
        buf[len++] = c;
    }
    return true;
}

}  // namespace

// The integer of a field read in one pass over it, blanks skipped; for
// text of any length, or not a number, false.
bool readIntField(std::string_view field, int& value) {
    if (field.size() > kNumberMax) {
        // Longer than the squeezed copy holds unless enough of it is blank.
        char buf[kNumberMax];
        std::size_t len;
        if (!squeeze(field, buf, sizeof buf, len)) return false;
        return readIntField(std::string_view(buf, len), value);
    }
    std::size_t p = 0;
    const std::size_t e = field.size();
    while (p < e && field[p] == ' ') ++p;
    if (p == e) {
        value = 0;
        return true;
    }
    bool negative = false;
    if (field[p] == '+' || field[p] == '-') negative = field[p++] == '-';
    long long v = 0;
    int count = 0;
    for (; p < e; ++p) {
        const char c = field[p];
        if (c == ' ') continue;
        if (!isDigit(c)) return false;
        v = v * 10 + (c - '0');
        if (v > 2147483648LL) return false;
        ++count;
    }
    if (count == 0) return false;
    if (negative) v = -v;
    if (v > 2147483647LL) return false;
    value = static_cast<int>(v);
    return true;
}

bool readRealField(std::string_view field, int decimals, float& value) {
    char buf[kNumberMax];
    std::size_t len;
    if (field.size() == 8 && eightColumnDecimal(field.data(), decimals, value)) return true;
    if (field.size() <= kNumberMax) {
        // fastDecimal over the field without its blanks, in one pass.
        std::size_t p = 0;
        const std::size_t e = field.size();
        while (p < e && field[p] == ' ') ++p;
        if (p == e) {
            value = 0.0f;
            return true;
        }
        bool negative = false;
        if (field[p] == '+' || field[p] == '-') negative = field[p++] == '-';
        std::uint32_t n = 0;
        int count = 0, places = -1;
        bool plain = true;
        for (; p < e; ++p) {
            const char c = field[p];
            if (c == ' ') continue;
            if (c == '.' && places < 0) {
                places = 0;
                continue;
            }
            if (!isDigit(c)) {
                plain = false;
                break;
            }
            n = n * 10 + static_cast<std::uint32_t>(c - '0');
            if (n > (1u << 24)) {
                plain = false;
                break;
            }
            ++count;
            if (places >= 0) ++places;
        }
        if (places < 0) places = decimals > 0 ? decimals : 0;
        if (plain && count > 0 && places <= 10) {
            const float v = static_cast<float>(n) / kDecimalPowers[places];
            value = negative ? -v : v;
            return true;
        }
    }
    if (!squeeze(field, buf, sizeof buf, len)) return false;
    if (len == 0) {
        value = 0.0f;
        return true;
    }
    float quick;
    if (fastDecimal(std::string_view(buf, len), decimals, quick)) {
        value = quick;
        return true;
    }
    Number number;
    return canonical(std::string_view(buf, len), decimals, number) && convert(number, value);
}

FreeRead readFreeReal(std::string_view text, float& value) {
    std::size_t p = 0;
    while (p < text.size() && text[p] == ' ') ++p;
    if (p == text.size()) return FreeRead::kBad;
    if (text[p] == ',' || text[p] == '/') return FreeRead::kEmpty;
    std::size_t end = p;
    while (end < text.size() && text[end] != ' ' && text[end] != ',' && text[end] != '/') ++end;
    Number number;
    if (!canonical(text.substr(p, end - p), 0, number) || !convert(number, value)) {
        return FreeRead::kBad;
    }
    return FreeRead::kValue;
}

}  // namespace varnelix
