#include "number_parsers.h"

#include "common/number_text.h"

#include <cstring>
#include <limits>
#include <string>

namespace pgnumber {

namespace {

constexpr char kDecimalSeparator = '.';

double bitsToDouble(uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

inline bool isDigit(unsigned c)
{
    return c >= '0' && c <= '9';
}

inline bool isAsciiLetter(unsigned c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline unsigned lower(unsigned c)
{
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

template <typename C>
bool wordAt(const C* s, const char* word)
{
    for (int i = 0; word[i]; ++i)
        if (lower(unsigned(s[i])) != unsigned(word[i]))
            return false;
    return true;
}

// The number at [p, end) (a digit or '.' first), correctly rounded; ok when
// there was one. A lone point is 0, not ok.
double number(const unsigned char* p, const unsigned char* end, bool* ok)
{
    const char* begin = reinterpret_cast<const char*>(p);
    double d = 0;
    *ok = numbertext::readDecimal(begin, reinterpret_cast<const char*>(end), &d) != begin;
    if (*ok)
        return d;
    return end - p == 1 ? 0 : NOT_PARSED;
}

// Code units hold a number in their ASCII part only: that part is copied to
// bytes (on the stack unless the number is very long).
double number(const char16_t* p, const char16_t* end, bool* ok)
{
    constexpr long kStack = 400;
    unsigned char stack[kStack];
    long n = 0;
    auto numeric = [](char16_t c) {
        return isDigit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
    };
    while (p + n < end && numeric(p[n]))
        ++n;
    const bool lonePoint = end - p == 1;
    std::string heap;
    unsigned char* bytes = stack;
    if (n > kStack) {
        heap.resize(size_t(n));
        bytes = reinterpret_cast<unsigned char*>(&heap[0]);
    }
    for (long i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>(p[i]);
    const double d = number(bytes, bytes + n, ok);
    return *ok ? d : lonePoint ? 0 : NOT_PARSED;
}

// Both parsers; utf16 selects the rules of the value parser (blank text,
// soft hyphen, "null", the check after "nan"/"inf"),
// the other set those of the row-count parser.
template <typename C>
double parse(const C* u, long count, bool* ok, bool utf16)
{
    *ok = false;
    double s = 1;
    long i = 0;
    if (count == 0)
        return utf16 ? EMPTY_TEXT : NOT_PARSED;
    while (i < count && (u[i] == ' ' || u[i] == '\t' || u[i] == '\r' || u[i] == '\n'))
        ++i;
    if (i == count)
        return utf16 ? EMPTY_TEXT : NOT_PARSED;
    const unsigned first = unsigned(u[i]);
    if (first == '+') {
        ++i;
    } else if (first == '-' || (utf16 && first == 0xAD)) {
        s = -1;
        ++i;
    }
    if (i == count)
        return NOT_PARSED;

    if (unsigned(u[i]) != unsigned(kDecimalSeparator)) {
        if (!isDigit(unsigned(u[i]))) {
            const long left = count - i;
            if (left < 3)
                return NOT_PARSED;
            const bool letterAfter3 = utf16 && left > 3 && isAsciiLetter(unsigned(u[i + 3]));
            if (wordAt(u + i, "nan"))
                return letterAfter3 ? NOT_PARSED : bitsToDouble(0xFFF8000000000000ull);
            if (wordAt(u + i, "inf"))
                return letterAfter3 ? NOT_PARSED : s * std::numeric_limits<double>::infinity();
            if (!utf16 || left < 4)
                return NOT_PARSED;
            if (wordAt(u + i, "null") && !(left > 4 && isAsciiLetter(unsigned(u[i + 4])))) {
                *ok = true;
                return bitsToDouble(~uint64_t(0));
            }
            return NOT_PARSED;
        }
    }
    return s * number(u + i, u + count, ok);
}

} // namespace

double parseDoubleUtf16(const char16_t* text, int count, bool* ok)
{
    return parse(text, count, ok, true);
}

double parseDoubleLatin1(const char* text, int count, bool* ok)
{
    return parse(reinterpret_cast<const unsigned char*>(text), count, ok, true);
}

double parseDoubleAscii(const char* text, bool* ok)
{
    return parse(reinterpret_cast<const unsigned char*>(text), long(std::strlen(text)), ok, false);
}

} // namespace pgnumber
