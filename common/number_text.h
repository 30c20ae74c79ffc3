// Numbers as text and back, the same bytes under any process locale: every
// connector and dravik-run read and write numbers through these.
#pragma once

#include <cstddef>
#include <cstdint>

namespace numbertext {

enum class Parse { Ok, NotANumber, OutOfRange };

// The nearest double of a decimal number at the start of [begin, end), read
// as the C locale reads it (digits, an optional '.' fraction and exponent;
// a leading '-' but no '+'). Returns the end of the number, or begin when
// none starts there. A value too small for a double reads as 0 of its sign,
// one too large as the infinity of its sign. Never allocates.
const char* readDecimal(const char* begin, const char* end, double* value);

// A decimal number, "nan", "inf" or "-inf" (blanks around it allowed, a
// leading "+" too). Too small a value reads as 0 or a subnormal; too large
// a one is OutOfRange.
Parse parseNumber(const char* text, size_t n, double* value);

// A whole number from 0 to 4294967294 (4294967295 is the NULL integer).
Parse parseInteger(const char* text, size_t n, uint32_t* value);
constexpr uint32_t kMaxInteger = 4294967294u;

// Room formatNumber and formatInteger need.
constexpr size_t kMaxNumberText = 32;
// The longest text formatShortest gives for a finite double
// ("-0.00000012345678901234566").
constexpr size_t kMaxFiniteNumberText = 26;

// The shortest digits that read back to the same double: finite values only,
// in plain notation for 1e-7 <= |value| < 1e21 ("100000", "0.00000015"),
// with an exponent outside it ("1e+21", "5e-324"); zero is "0" or "-0".
// dest needs kMaxFiniteNumberText bytes. Returns the end of the text.
// Never allocates.
char* formatShortest(double value, char* dest);
// formatShortest, with "nan", "inf", "-inf" for the specials.
char* formatNumber(double value, char* dest);
char* formatInteger(uint32_t value, char* dest);

} // namespace numbertext
