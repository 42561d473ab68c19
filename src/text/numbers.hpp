#pragma once
// Numbers as text: the readers of numeric fields and command-line values,
// and the writing of a value outside the fixed-column fields.
#include <string>
#include <string_view>

namespace varnelix {

// Numeric input fields. They return false for text that is not a number (or
// a real beyond the single-precision range); the caller names the place.
bool readIntField(std::string_view field, int& value);
bool readRealField(std::string_view field, int decimals, float& value);

// Free-form reading of one number from a command-line value.
enum class FreeRead { kValue, kEmpty, kBad };
FreeRead readFreeReal(std::string_view text, float& value);

// A value that is not one of the fixed-column fields (a mean across models,
// a picture's coordinate, seconds) with `decimals` decimals, rounded as
// printf's "%.*f" rounds it but with a point in every locale; "nan" or
// "inf" when it is not finite.
std::string fixedDecimals(double value, int decimals);

}  // namespace varnelix
