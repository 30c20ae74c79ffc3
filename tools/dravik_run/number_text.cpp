#include "number_text.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <system_error>

namespace {

void trim(const char*& begin, const char*& end)
{
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
}

// Out-of-range texts only: from_chars reports underflow as an error, strtod
// gives the nearest value (0 or a subnormal) and inf for overflow.
double parseWithStrtod(const char* begin, const char* end)
{
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    std::string copy(begin, end);
    return strtod_l(copy.c_str(), nullptr, cLocale);
}

} // namespace

namespace numbertext {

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
    std::from_chars_result r = std::from_chars(begin, end, d, std::chars_format::general);
    if (r.ptr != end)
        return Parse::NotANumber;
    if (r.ec == std::errc::result_out_of_range) {
        d = parseWithStrtod(begin, end);
        if (std::isinf(d))
            return Parse::OutOfRange;
    } else if (r.ec != std::errc()) {
        return Parse::NotANumber;
    }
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
        if (*p < '0' || *p > '9')
            return Parse::NotANumber;
        v = v * 10 + uint64_t(*p - '0');
        if (v > kMaxInteger) {
            // The rest must still be digits for this to be a range problem.
            for (++p; p < end; ++p)
                if (*p < '0' || *p > '9')
                    return Parse::NotANumber;
            return Parse::OutOfRange;
        }
    }
    *value = uint32_t(v);
    return Parse::Ok;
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
    return std::to_chars(dest, dest + kMaxNumberText, value).ptr;
}

char* formatInteger(uint32_t value, char* dest)
{
    return std::to_chars(dest, dest + kMaxNumberText, value).ptr;
}

} // namespace numbertext
