#include "number_text.h"

#include <charconv>
#include <system_error>

namespace ocistandin {

bool readNumber(const char* begin, const char* end, double& out)
{
    while (begin < end && *begin == ' ')
        ++begin;
    while (end > begin && end[-1] == ' ')
        --end;
    if (begin < end && *begin == '+')
        ++begin;
    const char* first = begin < end && *begin == '-' ? begin + 1 : begin;
    if (first == end || !((*first >= '0' && *first <= '9') || *first == '.'))
        return false;
    double v = 0;
    const std::from_chars_result r = std::from_chars(begin, end, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != end)
        return false;
    out = v;
    return true;
}

void exponentText(double v, int decimals, char* out, size_t capacity)
{
    if (capacity == 0)
        return;
    const std::to_chars_result r = std::to_chars(out, out + capacity - 1, v, std::chars_format::scientific, decimals);
    *(r.ec == std::errc() ? r.ptr : out) = 0;
}

} // namespace ocistandin
