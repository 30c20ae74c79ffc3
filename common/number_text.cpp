#include "number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace {

void trim(const char*& begin, const char*& end)
{
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// For a number from_chars found out of range: whether its magnitude is at
// least 1 (then it overflowed) rather than below 1 (it underflowed). The
// decimal exponent of the first significant digit decides; it saturates, so
// no exponent text is too long.
bool atLeastOne(const char* p, const char* end)
{
    long long position = 0; // digits before the point, after leading zeros
    bool significant = false;
    bool fraction = false;
    for (; p < end; ++p) {
        if (*p == '.') {
            fraction = true;
        } else if (isDigit(*p)) {
            if (!significant && *p != '0')
                significant = true;
            if (fraction) {
                if (!significant)
                    --position;
            } else if (significant) {
                ++position;
            }
        } else {
            break;
        }
    }
    long long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = false;
        if (p < end && (*p == '-' || *p == '+'))
            negative = *p++ == '-';
        for (; p < end && isDigit(*p); ++p)
            if (exponent < 1000000000)
                exponent = exponent * 10 + (*p - '0');
        if (negative)
            exponent = -exponent;
    }
    return position + exponent > 0;
}

} // namespace

namespace numbertext {

const char* readDecimal(const char* begin, const char* end, double* value)
{
    double d = 0;
    const std::from_chars_result r = std::from_chars(begin, end, d, std::chars_format::general);
    if (r.ptr == begin)
        return begin;
    // from_chars also takes "inf" and "nan": those are no decimal numbers.
    const char* first = begin < end && *begin == '-' ? begin + 1 : begin;
    if (first == end || !(isDigit(*first) || *first == '.'))
        return begin;
    if (r.ec == std::errc::result_out_of_range) {
        const bool negative = *begin == '-';
        const double magnitude = atLeastOne(first, r.ptr) ? std::numeric_limits<double>::infinity() : 0.0;
        d = negative ? -magnitude : magnitude;
    } else if (r.ec != std::errc()) {
        return begin;
    }
    *value = d;
    return r.ptr;
}

Parse parseNumber(const char* text, size_t n, double* value)
{
    const char* begin = text;
    const char* end = text + n;
    trim(begin, end);
    if (begin < end && *begin == '+') {
        ++begin;
        if (begin < end && (*begin == '-' || *begin == '+'))
            return Parse::NotANumber;
    }
    if (begin == end)
        return Parse::NotANumber;
    double d = 0;
    if (readDecimal(begin, end, &d) == end) {
        if (std::isinf(d))
            return Parse::OutOfRange;
        *value = d;
        return Parse::Ok;
    }
    // The special words, as dravik-run writes them.
    const std::from_chars_result r = std::from_chars(begin, end, d, std::chars_format::general);
    if (r.ptr != end || r.ec != std::errc() || !(std::isnan(d) || std::isinf(d)))
        return Parse::NotANumber;
    *value = d;
    return Parse::Ok;
}

Parse parseInteger(const char* text, size_t n, uint32_t* value)
{
    const char* begin = text;
    const char* end = text + n;
    trim(begin, end);
    if (begin < end && *begin == '+')
        ++begin;
    if (begin == end)
        return Parse::NotANumber;
    uint64_t v = 0;
    for (const char* p = begin; p < end; ++p) {
        if (!isDigit(*p))
            return Parse::NotANumber;
        v = v * 10 + uint64_t(*p - '0');
        if (v > kMaxInteger) {
            // The rest must still be digits for this to be a range problem.
            for (++p; p < end; ++p)
                if (!isDigit(*p))
                    return Parse::NotANumber;
            return Parse::OutOfRange;
        }
    }
    *value = uint32_t(v);
    return Parse::Ok;
}

char* formatShortest(double value, char* dest)
{
    if (value == 0) {
        char* out = dest;
        if (std::signbit(value))
            *out++ = '-';
        *out++ = '0';
        return out;
    }
    // Most values come out of the general form already plain; it picks an
    // exponent where that is shorter ("1e+05"), which is laid out below.
    // From 1e15 on its plain form can hold more digits than the shortest
    // (the exact ones of a whole number: 999999999999999868928).
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-7 && magnitude < 1e15) {
        char* const end = std::to_chars(dest, dest + kMaxFiniteNumberText, value).ptr;
        if (!std::memchr(dest, 'e', size_t(end - dest)))
            return end;
    }
    // The shortest digits in exponent form: "-1.2345e-07", "1e+05".
    char sci[kMaxFiniteNumberText];
    const char* const sciEnd = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific).ptr;
    const char* p = sci;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[17];
    int count = 0;
    for (; p < sciEnd && *p != 'e'; ++p)
        if (*p != '.')
            digits[count++] = *p;
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), sciEnd, exponent);

    // Plain digits over the usual range (JavaScript's rule, with its lower
    // bound one decade further down): servers and tools that refuse
    // "1e+05" for a whole number take "100000".
    char* out = dest;
    if (exponent < -7 || exponent > 20) {
        for (const char* q = sci; q < sciEnd; ++q)
            *out++ = *q;
        return out;
    }
    if (negative)
        *out++ = '-';
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        for (int i = -1; i > exponent; --i)
            *out++ = '0';
        for (int i = 0; i < count; ++i)
            *out++ = digits[i];
        return out;
    }
    for (int i = 0; i <= exponent || i < count; ++i) {
        if (i == exponent + 1)
            *out++ = '.';
        *out++ = i < count ? digits[i] : '0';
    }
    return out;
}

char* formatNumber(double value, char* dest)
{
    if (std::isnan(value)) {
        dest[0] = 'n';
        dest[1] = 'a';
        dest[2] = 'n';
        return dest + 3;
    }
    if (std::isinf(value)) {
        char* p = dest;
        if (value < 0)
            *p++ = '-';
        p[0] = 'i';
        p[1] = 'n';
        p[2] = 'f';
        return p + 3;
    }
    return formatShortest(value, dest);
}

char* formatInteger(uint32_t value, char* dest)
{
    return std::to_chars(dest, dest + kMaxNumberText, value).ptr;
}

} // namespace numbertext
