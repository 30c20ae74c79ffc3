// The server's rules for reading a value's text (its input functions),
// followed here so that the binary COPY refuses what the CSV COPY would.
#include "binary_value_text.h"

#include "common/number_text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace pgwriter {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

void trimBlanks(const char** b, const char** e)
{
    while (*b < *e && isBlank(**b))
        ++*b;
    while (*e > *b && isBlank((*e)[-1]))
        --*e;
}

bool sameLetters(const char* b, const char* e, const char* word)
{
    const size_t n = size_t(e - b);
    if (std::strlen(word) != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = b[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return true;
}

Read readInteger(const char* b, const char* e, int64_t low, int64_t high, int64_t* value)
{
    trimBlanks(&b, &e);
    bool negative = false;
    if (b < e && (*b == '-' || *b == '+'))
        negative = *b++ == '-';
    if (b == e)
        return Read::Syntax;
    // Magnitudes up to 2^63 fit as unsigned.
    uint64_t magnitude = 0;
    bool overflow = false;
    for (; b < e; ++b) {
        if (*b < '0' || *b > '9')
            return Read::Syntax;
        const unsigned digit = unsigned(*b - '0');
        if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    if (overflow)
        return Read::Range;
    if (negative) {
        if (magnitude > uint64_t(-(low + 1)) + 1)
            return Read::Range;
        *value = magnitude == 0 ? 0 : -int64_t(magnitude - 1) - 1;
    } else {
        if (magnitude > uint64_t(high))
            return Read::Range;
        *value = int64_t(magnitude);
    }
    return Read::Ok;
}

Read readFloat(const char* b, const char* e, double* value)
{
    trimBlanks(&b, &e);
    if (sameLetters(b, e, "nan")) {
        *value = std::numeric_limits<double>::quiet_NaN();
        return Read::Ok;
    }
    for (const char* word : {"infinity", "+infinity", "inf", "+inf"})
        if (sameLetters(b, e, word)) {
            *value = std::numeric_limits<double>::infinity();
            return Read::Ok;
        }
    for (const char* word : {"-infinity", "-inf"})
        if (sameLetters(b, e, word)) {
            *value = -std::numeric_limits<double>::infinity();
            return Read::Ok;
        }
    if (b == e)
        return Read::Syntax;
    switch (numbertext::parseNumber(b, size_t(e - b), value)) {
    case numbertext::Parse::Ok:
        return Read::Ok;
    case numbertext::Parse::OutOfRange:
        return Read::Range;
    case numbertext::Parse::NotANumber:
        break;
    }
    return Read::Syntax;
}

// The boolean texts the server reads: prefixes of true, false, yes, no, on
// and off, 1 and 0, in any case.
Read readBool(const char* b, const char* e, bool* value)
{
    trimBlanks(&b, &e);
    const size_t n = size_t(e - b);
    auto prefixOf = [&](const char* word, size_t least) {
        if (n < least || n > std::strlen(word))
            return false;
        for (size_t i = 0; i < n; ++i) {
            char c = b[i];
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            if (c != word[i])
                return false;
        }
        return true;
    };
    if (prefixOf("true", 1) || prefixOf("yes", 1) || prefixOf("on", 2) || (n == 1 && *b == '1')) {
        *value = true;
        return Read::Ok;
    }
    if (prefixOf("false", 1) || prefixOf("no", 1) || prefixOf("off", 2) || (n == 1 && *b == '0')) {
        *value = false;
        return Read::Ok;
    }
    return Read::Syntax;
}


// 32 hex digits, optionally in braces, with a '-' allowed after any group of
// four digits, as the server reads a uuid.
Read readUuid(const char* b, const char* e, unsigned char* out)
{
    trimBlanks(&b, &e);
    if (b < e && *b == '{') {
        if (e[-1] != '}')
            return Read::Syntax;
        ++b;
        --e;
    }
    int digits = 0;
    for (const char* p = b; p < e; ++p) {
        if (*p == '-' && digits > 0 && digits % 4 == 0 && digits < 32 && p + 1 < e && p[-1] != '-')
            continue;
        const int v = hexValue(*p);
        if (v < 0 || digits == 32)
            return Read::Syntax;
        if (digits % 2 == 0)
            out[digits / 2] = static_cast<unsigned char>(v << 4);
        else
            out[digits / 2] = static_cast<unsigned char>(out[digits / 2] | v);
        ++digits;
    }
    return digits == 32 ? Read::Ok : Read::Syntax;
}


Read readDecimal(const char* b, const char* e, Decimal* d)
{
    trimBlanks(&b, &e);
    if (b < e && (*b == '-' || *b == '+'))
        d->negative = *b++ == '-';
    const char* p = b;
    int intDigits = 0, fracDigits = 0;
    while (p < e && *p >= '0' && *p <= '9') {
        ++p;
        ++intDigits;
    }
    const char* numberEnd = p;
    if (p < e && *p == '.') {
        ++p;
        while (p < e && *p >= '0' && *p <= '9') {
            ++p;
            ++fracDigits;
        }
        numberEnd = p;
    }
    if (intDigits + fracDigits == 0)
        return Read::Syntax;
    long exponent = 0;
    if (p < e && (*p == 'e' || *p == 'E')) {
        ++p;
        int64_t ex = 0;
        if (p == e || readInteger(p, e, -100000, 100000, &ex) != Read::Ok)
            return Read::Syntax;
        exponent = long(ex);
        p = e;
    }
    if (p != e)
        return Read::Syntax;
    // Significant digits: leading zeros go.
    const char* first = b;
    int count = intDigits + fracDigits;
    while (first < numberEnd && (*first == '0' || *first == '.')) {
        if (*first == '0')
            --count;
        ++first;
    }
    d->digits = first;
    d->end = numberEnd;
    d->count = count;
    d->lastPower = exponent - fracDigits;
    d->scale = std::max(0L, long(fracDigits) - exponent);
    return Read::Ok;
}

} // namespace pgwriter
