// Number and integer cells as CSV text, independent of the C locale.
#pragma once

#include <cstddef>
#include <cstdint>

namespace numbertext {

enum class Parse { Ok, NotANumber, OutOfRange };

// A decimal number, "nan", "inf" or "-inf" (blanks around it allowed, a
// leading "+" too). Too small a value reads as 0 or a subnormal; too large
// a one is OutOfRange.
Parse parseNumber(const char* text, size_t n, double* value);

// A whole number from 0 to 4294967294 (4294967295 is the NULL integer).
Parse parseInteger(const char* text, size_t n, uint32_t* value);
constexpr uint32_t kMaxInteger = 4294967294u;

// Room formatNumber and formatInteger need.
constexpr size_t kMaxNumberText = 32;

// The shortest text that reads back to the same double; "nan", "inf", "-inf"
// for the specials. Returns the end of the text.
char* formatNumber(double value, char* dest);
char* formatInteger(uint32_t value, char* dest);

} // namespace numbertext
