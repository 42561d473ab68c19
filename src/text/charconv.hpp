#pragma once
// Reading a float (or a double) and writing a double in fixed notation, as std::from_chars
// and std::to_chars do them. Where the standard library has neither for
// reals (the libc++ of Debian's emscripten), the C library's correctly
// rounded strtof and printf stand in, held to the same results: the same
// grammar, the same nearest float, the same digits.
#include <charconv>

namespace varnelix {

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
inline constexpr bool kRealCharconv = true;
#else
inline constexpr bool kRealCharconv = false;
#endif

// std::from_chars(first, last, value) of the general format.
std::from_chars_result floatFromChars(const char* first, const char* last, float& value);
std::from_chars_result doubleFromChars(const char* first, const char* last, double& value);
// std::to_chars(first, last, value, std::chars_format::fixed, decimals).
std::to_chars_result fixedToChars(char* first, char* last, double value, int decimals);

// The stand-ins themselves, built everywhere so that the tests hold them to
// the standard library's where it has both.
std::from_chars_result floatFromCharsByStrtof(const char* first, const char* last, float& value);
std::from_chars_result doubleFromCharsByStrtod(const char* first, const char* last, double& value);
std::to_chars_result fixedToCharsByPrintf(char* first, char* last, double value, int decimals);

}  // namespace varnelix
