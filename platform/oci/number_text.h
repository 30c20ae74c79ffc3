// Numbers as text and back for the stand-in, the same bytes under any
// process locale, as Oracle's own conversions are.
// Functions returning bool return true when they worked.
#pragma once

#include <cstddef>

namespace ocistandin {

// A decimal number filling [begin, end) but for blanks around it, with an
// optional sign; false for no number, "inf", "nan", hexadecimal, or a value
// outside the range of a double.
bool readNumber(const char* begin, const char* end, double& out);

// v in exponent form with `decimals` digits after the point ("%.*e" of the
// C locale) into out, NUL-terminated; capacity of at least 32 + decimals.
void exponentText(double v, int decimals, char* out, size_t capacity);

} // namespace ocistandin
