// Text-to-double parsers of the PostgreSQL connector.
#pragma once

#include <cstdint>

namespace pgnumber {

// Text that is not a number.
constexpr double NOT_PARSED = 4294967295.0;
// Empty or blank text (parseDoubleUtf16 only).
constexpr double EMPTY_TEXT = 4294967294.0;

// Numbers of the reader's values: code units, count.
double parseDoubleUtf16(const char16_t* text, int count, bool* ok);
// The same rules over ASCII bytes (numbers written by the decoders).
double parseDoubleLatin1(const char* text, int count, bool* ok);
// Row counts: a NUL-terminated 8-bit text.
double parseDoubleAscii(const char* text, bool* ok);

} // namespace pgnumber
