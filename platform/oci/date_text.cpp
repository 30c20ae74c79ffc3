// Date parsing and formatting for the stand-in's DATE and TIMESTAMP values.
#include "date_text.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace ocistandin {

namespace {

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysIn(int y, int m)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

bool digits(const char* s, size_t n, size_t& i, int count, int& value)
{
    if (i + count > n)
        return false;
    value = 0;
    for (int k = 0; k < count; ++k) {
        char c = s[i + k];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    i += count;
    return true;
}

bool expect(const char* s, size_t n, size_t& i, char c)
{
    if (i < n && s[i] == c) {
        ++i;
        return true;
    }
    return false;
}

std::string upper(const std::string& s)
{
    std::string u = s;
    for (char& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

const char* const monthNames[12] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                    "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

} // namespace

bool validDate(const DateTime& d)
{
    return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1
        && d.day <= daysIn(d.year, d.month) && d.hour >= 0 && d.hour < 24 && d.minute >= 0 && d.minute < 60
        && d.second >= 0 && d.second < 60;
}

bool parseIsoDate(const char* s, size_t n, DateTime& out)
{
    DateTime d;
    size_t i = 0;
    while (i < n && s[i] == ' ')
        ++i;
    if (!digits(s, n, i, 4, d.year) || !expect(s, n, i, '-') || !digits(s, n, i, 2, d.month)
        || !expect(s, n, i, '-') || !digits(s, n, i, 2, d.day))
        return false;
    if (i < n && (s[i] == ' ' || s[i] == 'T')) {
        ++i;
        if (!digits(s, n, i, 2, d.hour) || !expect(s, n, i, ':') || !digits(s, n, i, 2, d.minute))
            return false;
        if (expect(s, n, i, ':')) {
            if (!digits(s, n, i, 2, d.second))
                return false;
            if (expect(s, n, i, '.')) {
                int count = 0;
                while (i < n && s[i] >= '0' && s[i] <= '9') {
                    if (count < 9)
                        d.nanos = d.nanos * 10 + (s[i] - '0');
                    ++count;
                    ++i;
                }
                if (count == 0)
                    return false;
                for (int k = count; k < 9; ++k)
                    d.nanos *= 10;
            }
        }
    }
    // A zone ("Z", "+01:00", " +01:00", " UTC") is accepted and ignored.
    while (i < n && s[i] == ' ')
        ++i;
    if (i < n && !(s[i] == 'Z' || s[i] == '+' || s[i] == '-' || std::isalpha(static_cast<unsigned char>(s[i]))))
        return false;
    if (!validDate(d))
        return false;
    out = d;
    return true;
}

std::string formatIso(const DateTime& d, bool withFraction)
{
    char buf[48];
    if (withFraction)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%06d", d.year, d.month, d.day, d.hour,
                      d.minute, d.second, d.nanos / 1000);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute,
                      d.second);
    return buf;
}

void toOracleDate(const DateTime& d, uint8_t out[7])
{
    out[0] = static_cast<uint8_t>(d.year / 100 + 100);
    out[1] = static_cast<uint8_t>(d.year % 100 + 100);
    out[2] = static_cast<uint8_t>(d.month);
    out[3] = static_cast<uint8_t>(d.day);
    out[4] = static_cast<uint8_t>(d.hour + 1);
    out[5] = static_cast<uint8_t>(d.minute + 1);
    out[6] = static_cast<uint8_t>(d.second + 1);
}

bool fromOracleDate(const uint8_t in[7], DateTime& out)
{
    DateTime d;
    if (in[0] < 100 || in[1] < 100)
        return false;
    d.year = (in[0] - 100) * 100 + (in[1] - 100);
    d.month = in[2];
    d.day = in[3];
    d.hour = in[4] - 1;
    d.minute = in[5] - 1;
    d.second = in[6] - 1;
    if (!validDate(d))
        return false;
    out = d;
    return true;
}

int parseWithMask(const std::string& textIn, const std::string& maskIn, DateTime& out)
{
    const std::string mask = upper(maskIn);
    const std::string text = upper(textIn);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Oracle's defaults for missing fields: this year, this month, day 1, midnight.
    DateTime d;
    d.year = local.tm_year + 1900;
    d.month = local.tm_mon + 1;
    d.day = 1;
    bool pm = false, meridian = false;
    size_t t = 0, m = 0;
    const size_t tn = text.size(), mn = mask.size();
    auto number = [&](int maxDigits, int& value) -> bool {
        int count = 0;
        value = 0;
        while (t < tn && count < maxDigits && text[t] >= '0' && text[t] <= '9') {
            value = value * 10 + (text[t] - '0');
            ++t;
            ++count;
        }
        return count > 0;
    };
    auto starts = [&](const char* token) {
        size_t len = std::char_traits<char>::length(token);
        return mask.compare(m, len, token) == 0;
    };
    while (m < mn) {
        int value = 0;
        if (starts("YYYY") || starts("RRRR")) {
            m += 4;
            if (!number(4, value))
                return 1858;
            if (value == 0)
                return 1841;
            d.year = value;
        } else if (starts("YY") || starts("RR")) {
            bool rr = mask[m] == 'R';
            m += 2;
            if (!number(2, value))
                return 1858;
            int century = (local.tm_year + 1900) / 100 * 100;
            if (rr && value >= 50 && (local.tm_year + 1900) % 100 < 50)
                century -= 100;
            d.year = century + value;
        } else if (starts("MONTH") || starts("MON")) {
            bool full = starts("MONTH");
            m += full ? 5 : 3;
            int found = 0;
            for (int k = 0; k < 12 && !found; ++k) {
                std::string name = full ? monthNames[k] : std::string(monthNames[k], 3);
                if (text.compare(t, name.size(), name) == 0) {
                    found = k + 1;
                    t += name.size();
                }
            }
            if (!found)
                return 1843;
            d.month = found;
        } else if (starts("MM")) {
            m += 2;
            if (!number(2, value))
                return 1858;
            if (value < 1 || value > 12)
                return 1843;
            d.month = value;
        } else if (starts("DD")) {
            m += 2;
            if (!number(2, value))
                return 1858;
            if (value < 1 || value > 31)
                return 1847;
            d.day = value;
        } else if (starts("HH24")) {
            m += 4;
            if (!number(2, value))
                return 1858;
            if (value > 23)
                return 1850;
            d.hour = value;
        } else if (starts("HH12") || starts("HH")) {
            m += starts("HH12") ? 4 : 2;
            if (!number(2, value))
                return 1858;
            if (value < 1 || value > 12)
                return 1850;
            d.hour = value % 12;
            meridian = true;
        } else if (starts("MI")) {
            m += 2;
            if (!number(2, value))
                return 1858;
            if (value > 59)
                return 1851;
            d.minute = value;
        } else if (starts("SS")) {
            m += 2;
            if (!number(2, value))
                return 1858;
            if (value > 59)
                return 1852;
            d.second = value;
        } else if (starts("FF")) {
            m += 2;
            int precision = 9;
            if (m < mn && mask[m] >= '1' && mask[m] <= '9')
                precision = mask[m++] - '0';
            int count = 0;
            int nanos = 0;
            while (t < tn && count < precision && text[t] >= '0' && text[t] <= '9') {
                nanos = nanos * 10 + (text[t] - '0');
                ++t;
                ++count;
            }
            if (count == 0)
                return 1858;
            for (int k = count; k < 9; ++k)
                nanos *= 10;
            d.nanos = nanos;
        } else if (starts("AM") || starts("PM")) {
            m += 2;
            if (text.compare(t, 2, "AM") == 0)
                pm = false;
            else if (text.compare(t, 2, "PM") == 0)
                pm = true;
            else
                return 1861;
            t += 2;
            meridian = true;
        } else if (mask[m] == '"') {
            size_t close = mask.find('"', m + 1);
            if (close == std::string::npos)
                return 1821;
            std::string literal = mask.substr(m + 1, close - m - 1);
            if (text.compare(t, literal.size(), literal) != 0)
                return 1861;
            t += literal.size();
            m = close + 1;
        } else if (std::isalnum(static_cast<unsigned char>(mask[m]))) {
            return 1821;
        } else {
            // Punctuation in the mask matches any one punctuation character or
            // blank in the text (Oracle is lenient here), or nothing.
            if (t < tn && !std::isalnum(static_cast<unsigned char>(text[t])))
                ++t;
            ++m;
        }
    }
    while (t < tn && text[t] == ' ')
        ++t;
    if (t < tn)
        return 1830;
    if (meridian && pm)
        d.hour += 12;
    if (d.day > daysIn(d.year, d.month))
        return 1847;
    out = d;
    return 0;
}

} // namespace ocistandin
