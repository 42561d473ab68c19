// Reading numeric fields. The text is first brought into a canonical decimal form
// (sign, digits, point, exponent) and then converted by std::from_chars (or its
// stand-in, text/charconv), which
// rounds to the nearest single-precision value and, unlike the C library,
// reads a point whatever locale the process (a Python host, say) has set.
// Values outside the fixed-column fields are written through the same
// stand-in, for the same reason.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "text/charconv.hpp"
#include "text/numbers.hpp"

namespace varnelix {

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
    const char* first = number.text;
    const char* last = first + std::strlen(first);
    float v = 0.0f;
    const auto [end, ec] = floatFromChars(first, last, v);
    if (ec == std::errc()) {
        value = v;
        return true;
    }
    if (ec != std::errc::result_out_of_range) return false;
    // Out of range: too large is no number, too small is a signed zero (as
    // a correctly rounded conversion gives it). The canonical text has at
    // most 96 digits, so past a double's range only the exponent's sign
    // tells which.
    bool tiny;
    double wide = 0.0;
    if (doubleFromChars(first, last, wide).ec == std::errc()) {
        tiny = std::fabs(wide) < 1.0;
    } else {
        const char* exponent = std::strchr(first, 'e');
        tiny = exponent != nullptr && exponent[1] == '-';
    }
    if (!tiny) return false;
    value = first[0] == '-' ? -0.0f : 0.0f;
    return true;
}

// The common field: [blanks] [sign] digits [. digits], blanks anywhere
// after the sign too, at most 2^24 in its digits and at most ten decimals.
// Both the digits and the power of ten are exact floats, so the one division
// rounds as a correctly rounded conversion does; anything else (an all-blank field included) goes
// the long way.
bool fastDecimal(std::string_view s, int implied, float& value) {
    std::size_t p = 0;
    while (p < s.size() && s[p] == ' ') ++p;
    bool negative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
    std::uint32_t n = 0;
    int count = 0, decimals = -1;
    for (; p < s.size(); ++p) {
        const char c = s[p];
        if (c == ' ') continue;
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
    if (field.size() == 8 && eightColumnDecimal(field.data(), decimals, value)) return true;
    if (field.size() <= kNumberMax && fastDecimal(field, decimals, value)) return true;
    char buf[kNumberMax];
    std::size_t len;
    if (!squeeze(field, buf, sizeof buf, len)) return false;
    if (len == 0) {
        value = 0.0f;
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

std::string fixedDecimals(double value, int decimals) {
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
    char text[400];  // a double's largest whole part has 309 digits
    const auto [end, ec] =
        fixedToChars(text, text + sizeof text, value, decimals < 0 ? 0 : decimals > 60 ? 60 : decimals);
    return ec == std::errc() ? std::string(text, end) : std::string();
}

}  // namespace varnelix
