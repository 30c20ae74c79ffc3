// How the server reads a value's text into the binary form of its column's
// type, for the binary COPY: integers in range, floats, booleans, uuids and
// decimals, with the same refusals. Each reads [b, e), blanks around it
// allowed.
#pragma once

#include <cstdint>

namespace pgwriter {

enum class Read { Ok, Syntax, Range };

// [b, e) without the blanks around it.
void trimBlanks(const char** b, const char** e);
// Whether [b, e) is word, in any case.
bool sameLetters(const char* b, const char* e, const char* word);

Read readInteger(const char* b, const char* e, int64_t low, int64_t high, int64_t* value);
Read readFloat(const char* b, const char* e, double* value);
// The boolean texts the server reads: prefixes of true, false, yes, no, on
// and off, 1 and 0, in any case.
Read readBool(const char* b, const char* e, bool* value);
// 32 hex digits, optionally in braces, with a '-' allowed after any group of
// four digits; out receives 16 bytes.
Read readUuid(const char* b, const char* e, unsigned char* out);

// A decimal number's parts: its significant digits (no leading zeros), the
// power of ten of the last of them, the digits after its point as written.
struct Decimal {
    bool negative = false;
    const char* digits = nullptr; // in the text, '.' skipped when read
    const char* end = nullptr;
    int count = 0;     // significant digits
    long lastPower = 0;
    long scale = 0;    // the display scale
};

Read readDecimal(const char* b, const char* e, Decimal* d);

} // namespace pgwriter
