/*
 * Turns decimal text into doubles, with one template doing the work for the three entry points. It
 * walks the text once: blanks, sign, special words, integer digits, fraction, exponent. The digits
 * gather in one double as if there were no decimal point, and a power of ten from a table built on
 * first use puts the point in place at the end. *ok starts false and turns true at the first digit
 * or the word null, so nan and inf return their value with *ok still false. Text after a readable
 * number is ignored: 12abc gives 12 with *ok true.
 */
#include "number_parsers.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace pgnumber {

namespace {

constexpr char kDecimalSeparator = '.';
constexpr double kLargest = 1.7976931348623157e308;
constexpr double kSmallestNormal = 2.2250738585072014e-308;

// Exact doubles 1e0 to 1e308, read once by the C library's correctly
// rounded conversion.
struct PowersOfTen {
    double p[309];
    PowersOfTen()
    {
        // The text 1e5 holds no decimal point, so the locale's separator cannot change what strtod
        // reads.
        for (int i = 0; i <= 308; ++i)
            p[i] = std::strtod(("1e" + std::to_string(i)).c_str(), nullptr);
    }
};

const double* powers()
{
    static const PowersOfTen table;
    return table.p;
}

double bitsToDouble(uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// s * v / 10^t, t >= 0.
double divideByPow10(double v, long t)
{
    const double* p = powers();
    if (t <= 308)
        return v / p[t];
    // 10^310 is beyond a double, so the division is done in two steps: t = 310 divides by 1e2,
    // then by 1e308.
    if (t < 325)
        return v / p[t - 308] / 1e308;
    return kSmallestNormal;
}

// v * 10^t for any t.
double scale(double v, long t)
{
    const double* p = powers();
    if (t > 308)
        return kLargest;
    if (t >= 0)
        return v * p[t];
    return divideByPow10(v, -t);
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

// word must be lower case, as only the text is folded. The length of s is not checked here, so
// callers make sure that enough characters are left.
template <typename C>
bool wordAt(const C* s, const char* word)
{
    for (int i = 0; word[i]; ++i)
        if (lower(unsigned(s[i])) != unsigned(word[i]))
            return false;
    return true;
}

// Both parsers; utf16 selects the rules of the value parser (blank text,
// soft hyphen, "null", the check after "nan"/"inf", the 17-digit fraction),
// the other set those of the row-count parser.
template <typename C>
double parse(const C* u, long count, bool* ok, bool utf16)
{
    *ok = false;
    double s = 1;
    double v = 0;
    long f = 0;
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
            // Rejects longer words such as nano or info; nan1 still counts as nan, since only a
            // letter disqualifies.
            const bool letterAfter3 = utf16 && left > 3 && isAsciiLetter(unsigned(u[i + 3]));
            if (wordAt(u + i, "nan"))
                return letterAfter3 ? NOT_PARSED : bitsToDouble(0xFFF8000000000000ull);
            if (wordAt(u + i, "inf"))
                return letterAfter3 ? NOT_PARSED : s * std::numeric_limits<double>::infinity();
            if (!utf16 || left < 4)
                return NOT_PARSED;
            if (wordAt(u + i, "null") && !(left > 4 && isAsciiLetter(unsigned(u[i + 4])))) {
                *ok = true;
                // All bits set is also a NaN and differs from the one for nan only in its bits, so
                // == cannot tell them apart.
                return bitsToDouble(~uint64_t(0));
            }
            return NOT_PARSED;
        }
        *ok = true;
        while (i < count && isDigit(unsigned(u[i])))
            v = v * 10 + (unsigned(u[i++]) - '0');
        if (i == count)
            return s * v;
        if (unsigned(u[i]) != unsigned(kDecimalSeparator))
            goto exponent;
    }

    // Fraction.
    ++i;
    if (i == count)
        return s * v;
    {
        const long start = i;
        if (utf16) {
            if (v == 0) {
                // Leading zeros do not use up the 17 digits but still count in i - start: 0.00123
                // gives v = 123 and 5 places, so 123 / 10^5.
                while (i < count && u[i] == '0') {
                    *ok = true;
                    ++i;
                }
                if (i == count)
                    return 0;
            }
            int digits = 0;
            while (i < count && digits < 17 && isDigit(unsigned(u[i]))) {
                v = v * 10 + (unsigned(u[i++]) - '0');
                *ok = true;
                ++digits;
            }
            if (digits == 17 || i == count)
                return s * divideByPow10(v, i - start);
        } else {
            while (i < count && isDigit(unsigned(u[i]))) {
                v = v * 10 + (unsigned(u[i++]) - '0');
                *ok = true;
            }
            if (i == count)
                return s * divideByPow10(v, (i - start) > 308 ? 308 : i - start);
        }
        f = i - start;
        if (!utf16 && f > 308)
            f = 308;
        // Neither side of the point had a digit, as in .x; 5.x passes, because the integer part
        // set *ok.
        if (!*ok)
            return NOT_PARSED;
    }

exponent:
    if (u[i] != 'e' && u[i] != 'E')
        return s * divideByPow10(v, f);
    ++i;
    {
        bool negative = false;
        if (i < count && (u[i] == '-' || u[i] == '+')) {
            negative = u[i] == '-';
            ++i;
        }
        while (i < count && u[i] == '0')
            ++i;
        if (i == count)
            return s * divideByPow10(v, f);
        long e = 0;
        for (int k = 0; k < 3 && i < count && isDigit(unsigned(u[i])); ++k)
            e = e * 10 + (unsigned(u[i++]) - '0');
        if (negative) {
            const long t = e + f;
            return t < 325 ? s * divideByPow10(v, t) : s * kSmallestNormal;
        }
        // The f fraction digits are already in v, so they come off the exponent: 12.5e3 has v =
        // 125, f = 1, t = 2 and gives 12500.
        const long t = e - f;
        if (t < -324)
            return s * kSmallestNormal;
        return s * scale(v, t);
    }
}

} // namespace

double parseDoubleUtf16(const char16_t* text, int count, bool* ok)
{
    return parse(text, count, ok, true);
}

double parseDoubleLatin1(const char* text, int count, bool* ok)
{
    // Read as unsigned char, byte 0xAD compares equal to the soft hyphen's code; a signed char
    // would turn negative and miss it.
    return parse(reinterpret_cast<const unsigned char*>(text), count, ok, true);
}

double parseDoubleAscii(const char* text, bool* ok)
{
    return parse(reinterpret_cast<const unsigned char*>(text), long(std::strlen(text)), ok, false);
}

} // namespace pgnumber
