#include "text/charconv.hpp"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <system_error>

namespace varnelix {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the longest prefix that is the general format's number:
// [-] (digits [. [digits]] | . digits) [(e|E) [sign] digits]; 0 for none.
std::size_t decimalPrefix(const char* first, const char* last, bool& nonzero) {
    const char* p = first;
    nonzero = false;
    if (p < last && *p == '-') ++p;
    std::size_t digits = 0;
    for (; p < last && isDigit(*p); ++p, ++digits) nonzero |= *p != '0';
    if (p < last && *p == '.') {
        ++p;
        std::size_t fraction = 0;
        for (; p < last && isDigit(*p); ++p, ++fraction) nonzero |= *p != '0';
        if (digits == 0 && fraction == 0) return 0;
    } else if (digits == 0) {
        return 0;
    }
    if (p < last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < last && (*q == '+' || *q == '-')) ++q;
        if (q < last && isDigit(*q)) {
            while (q < last && isDigit(*q)) ++q;
            p = q;
        }
    }
    return static_cast<std::size_t>(p - first);
}

bool startsWithNoCase(const char* first, const char* last, const char* word) {
    const std::size_t n = std::strlen(word);
    if (static_cast<std::size_t>(last - first) < n) return false;
    for (std::size_t k = 0; k < n; ++k) {
        char c = first[k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[k]) return false;
    }
    return true;
}

// The powers of ten a float (to 10^10) or a double (to 10^22) holds exactly.
template <typename Real>
inline constexpr Real kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
template <typename Real>
inline constexpr int kExactPowerOfTen = std::is_same_v<Real, float> ? 10 : 22;

// A decimal without exponent whose digits make an integer the real holds
// exactly, divided by an exact power of ten: one correctly rounded division
// gives the nearest real, as strtof would. Most numbers of a structure file
// are such (coordinates), and the C library's strtof is slow in WebAssembly.
// False for any other number, left to it.
template <typename Real>
bool exactQuotient(const char* first, const char* end, Real& value) {
    constexpr std::uint64_t kExactInteger = std::uint64_t{1} << std::numeric_limits<Real>::digits;
    const char* p = first;
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    std::uint64_t digits = 0;
    int decimals = 0;
    bool point = false;
    for (; p < end; ++p) {
        if (*p == '.') {
            point = true;
            continue;
        }
        if (!isDigit(*p)) return false;  // an exponent
        digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
        if (digits > kExactInteger) return false;
        if (point) ++decimals;
    }
    if (decimals > kExactPowerOfTen<Real>) return false;
    const Real quotient = static_cast<Real>(digits) / kExactPowersOfTen<Real>[decimals];
    value = negative ? -quotient : quotient;
    return true;
}

template <typename Real>
std::from_chars_result realFromCharsByStrtod(const char* first, const char* last, Real& value) {
    const bool negative = first < last && *first == '-';
    const char* body = first + (negative ? 1 : 0);
    if (startsWithNoCase(body, last, "inf")) {
        value = negative ? -std::numeric_limits<Real>::infinity() : std::numeric_limits<Real>::infinity();
        return {body + (startsWithNoCase(body, last, "infinity") ? 8 : 3), std::errc()};
    }
    if (startsWithNoCase(body, last, "nan")) {
        const char* end = body + 3;
        if (end < last && *end == '(') {
            const char* q = end + 1;
            while (q < last && (isDigit(*q) || (*q >= 'a' && *q <= 'z') || (*q >= 'A' && *q <= 'Z') || *q == '_')) ++q;
            if (q < last && *q == ')') end = q + 1;
        }
        value = negative ? -std::numeric_limits<Real>::quiet_NaN() : std::numeric_limits<Real>::quiet_NaN();
        return {end, std::errc()};
    }
    bool nonzero = false;
    const std::size_t n = decimalPrefix(first, last, nonzero);
    if (n == 0) return {first, std::errc::invalid_argument};
    if (exactQuotient(first, first + n, value)) return {first + n, std::errc()};
    // strtof reads the point of the C locale's or the process's; the text is
    // given the one it reads.
    std::string text(first, n);
    const char point = *std::localeconv()->decimal_point;
    if (point != '.') {
        for (char& c : text) {
            if (c == '.') c = point;
        }
    }
    errno = 0;
    Real v;
    if constexpr (std::is_same_v<Real, float>) {
        v = std::strtof(text.c_str(), nullptr);
    } else {
        v = std::strtod(text.c_str(), nullptr);
    }
    // Out of range as from_chars has it: rounded to infinity, or to zero
    // from digits that are not all zero; a subnormal result is a value.
    if (std::isinf(v) || (v == 0 && nonzero)) return {first + n, std::errc::result_out_of_range};
    value = v;
    return {first + n, std::errc()};
}

}  // namespace

std::from_chars_result floatFromCharsByStrtof(const char* first, const char* last, float& value) {
    return realFromCharsByStrtod(first, last, value);
}

std::from_chars_result doubleFromCharsByStrtod(const char* first, const char* last, double& value) {
    return realFromCharsByStrtod(first, last, value);
}

std::to_chars_result fixedToCharsByPrintf(char* first, char* last, double value, int decimals) {
    if (!std::isfinite(value)) {
        const char* word = std::isnan(value) ? (std::signbit(value) ? "-nan" : "nan") : value < 0 ? "-inf" : "inf";
        const std::size_t n = std::strlen(word);
        if (static_cast<std::size_t>(last - first) < n) return {last, std::errc::value_too_large};
        std::memcpy(first, word, n);
        return {first + n, std::errc()};
    }
    // The exact decimal expansion rounded half to even, as both give it; a
    // double's whole part has at most 309 digits.
    char text[400 + 64];
    if (decimals < 0 || decimals > 60) return {last, std::errc::value_too_large};
    const int n = std::snprintf(text, sizeof text, "%.*f", decimals, value);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof text) return {last, std::errc::value_too_large};
    if (n > last - first) return {last, std::errc::value_too_large};
    const char point = *std::localeconv()->decimal_point;
    for (int k = 0; k < n; ++k) first[k] = text[k] == point ? '.' : text[k];
    return {first + n, std::errc()};
}

std::from_chars_result floatFromChars(const char* first, const char* last, float& value) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    return std::from_chars(first, last, value);
#else
    return floatFromCharsByStrtof(first, last, value);
#endif
}

std::from_chars_result doubleFromChars(const char* first, const char* last, double& value) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    return std::from_chars(first, last, value);
#else
    return doubleFromCharsByStrtod(first, last, value);
#endif
}

std::to_chars_result fixedToChars(char* first, char* last, double value, int decimals) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    return std::to_chars(first, last, value, std::chars_format::fixed, decimals);
#else
    return fixedToCharsByPrintf(first, last, value, decimals);
#endif
}

}  // namespace varnelix
