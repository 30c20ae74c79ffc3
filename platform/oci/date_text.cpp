// Date parsing and formatting for the stand-in's DATE and TIMESTAMP values.
#include "date_text.h"
#include "ora_errors.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace ocistandin {

namespace {

// 2024 and 2000 are leap years, 1900 is not.
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysIn(int y, int m)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month indexes the table directly, so callers must have made sure it is 1 to 12.
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

// Reads exactly count digits, so "5" fails where two are wanted. The position i moves only on
// success; value may be changed even on failure.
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

// Moves past c only when it is there, so the same call serves for required separators and for
// testing optional parts.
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
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 127 become where char is signed.
    for (char& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

const char* const monthNames[12] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                    "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

// Whether the mask's tokens from `at` on are time fields and punctuation.
bool onlyTimeFieldsFrom(const DateMask& mask, size_t at)
{
    for (; at < mask.tokens.size(); ++at) {
        switch (mask.tokens[at].kind) {
        case DateMask::Hour24:
        case DateMask::Hour12:
        case DateMask::Minute:
        case DateMask::Second:
        case DateMask::Fraction:
        case DateMask::Meridian:
        case DateMask::Punctuation:
            break;
        default:
            return false;
        }
    }
    return true;
}

} // namespace

bool validDate(const DateTime& d)
{
    // The order matters: the month range is tested before daysIn uses the month as an index, and
    // the short-circuit keeps a bad month away from the table.
    return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1
        && d.day <= daysIn(d.year, d.month) && d.hour >= 0 && d.hour < 24 && d.minute >= 0 && d.minute < 60
        && d.second >= 0 && d.second < 60;
}

bool parseIsoDate(const char* s, size_t n, DateTime& out)
{
    // Parsing fills a local value and copies it to out only at the end, so a failed parse leaves
    // the caller's date unchanged.
    DateTime d;
    size_t i = 0;
    while (i < n && s[i] == ' ')
        ++i;
    if (!digits(s, n, i, 4, d.year) || !expect(s, n, i, '-') || !digits(s, n, i, 2, d.month)
        || !expect(s, n, i, '-') || !digits(s, n, i, 2, d.day))
        return false;
    // The time is optional, but once a blank or T follows the date, hours and minutes are
    // required. Seconds and fraction remain optional, so "2024-01-05 13:30" is accepted.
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
                    // Digits after the ninth are consumed but not added, so a long fraction is cut
                    // off instead of overflowing the int.
                    if (count < 9)
                        d.nanos = d.nanos * 10 + (s[i] - '0');
                    ++count;
                    ++i;
                }
                // A point without digits, as in "12:00:00.", is an error.
                if (count == 0)
                    return false;
                // Scales to nanoseconds: ".25" has given 25 from two digits, and seven more
                // factors of ten make it 250000000.
                for (int k = count; k < 9; ++k)
                    d.nanos *= 10;
            }
        }
    }
    // A zone ("Z", "+01:00", " +01:00", " UTC") is accepted and ignored.
    while (i < n && s[i] == ' ')
        ++i;
    // Only the first character after the date is examined. A further digit, as in "2024-01-051",
    // is refused here.
    if (i < n && !(s[i] == 'Z' || s[i] == '+' || s[i] == '-' || std::isalpha(static_cast<unsigned char>(s[i]))))
        return false;
    // So far only the digit pattern was checked; this refuses dates like 2023-02-29.
    if (!validDate(d))
        return false;
    out = d;
    return true;
}

std::string formatIso(const DateTime& d, bool withFraction)
{
    // The template supplies the separators and the terminating NUL, and put overwrites only the
    // digit positions.
    char buf[32] = "0000-00-00 00:00:00.000000";
    auto put = [&](int at, int value, int width) {
        // Digits are written from right to left, which pads with zeros: year 987 in width 4
        // becomes 0987.
        for (int k = width - 1; k >= 0; --k, value /= 10)
            buf[at + k] = static_cast<char>('0' + value % 10);
    };
    put(0, d.year, 4);
    put(5, d.month, 2);
    put(8, d.day, 2);
    put(11, d.hour, 2);
    put(14, d.minute, 2);
    put(17, d.second, 2);
    // Nanoseconds are cut to microseconds, not rounded: 250000999 is written as 250000.
    put(20, d.nanos / 1000, 6);
    // The text without a fraction stops at 19 characters, just before the point.
    return std::string(buf, withFraction ? 26 : 19);
}

void toOracleDate(const DateTime& d, uint8_t out[7])
{
    // Century and year of century are stored with 100 added, and the time fields with 1 added:
    // 2024 becomes 120, 124 and midnight becomes 1, 1, 1. Nothing is checked here, so d must
    // already be a valid date.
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
    // Century and year of century are 100 to 199 (AD); any other byte is no
    // date, not a year past the century.
    if (in[0] < 100 || in[1] < 100 || in[0] > 199 || in[1] > 199)
        return false;
    // The bytes 120, 124 give 2024. The bytes 100, 100 pass the test above but give year 0, which
    // validDate refuses.
    d.year = (in[0] - 100) * 100 + (in[1] - 100);
    d.month = in[2];
    d.day = in[3];
    // A time byte of 0 becomes -1 here and is caught by validDate as well.
    d.hour = in[4] - 1;
    d.minute = in[5] - 1;
    d.second = in[6] - 1;
    if (!validDate(d))
        return false;
    out = d;
    return true;
}

DateMask compileMask(const std::string& maskIn)
{
    DateMask compiled;
    const std::string mask = upper(maskIn);
    size_t m = 0;
    const size_t mn = mask.size();
    auto starts = [&](const char* token) { return mask.compare(m, std::char_traits<char>::length(token), token) == 0; };
    auto add = [&](DateMask::Kind kind, size_t length) {
        compiled.tokens.push_back({kind, 0, std::string()});
        m += length;
    };
    while (m < mn) {
        if (starts("YYYY") || starts("RRRR")) add(DateMask::Year4, 4);
        else if (starts("YY")) add(DateMask::Year2, 2);
        else if (starts("RR")) add(DateMask::RoundYear2, 2);
        else if (starts("MONTH")) add(DateMask::MonthName, 5);
        else if (starts("MON")) add(DateMask::MonthAbbrev, 3);
        else if (starts("MM")) add(DateMask::Month, 2);
        else if (starts("MI")) add(DateMask::Minute, 2);
        else if (starts("DD")) add(DateMask::Day, 2);
        else if (starts("HH24")) add(DateMask::Hour24, 4);
        else if (starts("HH12")) add(DateMask::Hour12, 4);
        else if (starts("HH")) add(DateMask::Hour12, 2);
        else if (starts("SS")) add(DateMask::Second, 2);
        else if (starts("AM") || starts("PM")) add(DateMask::Meridian, 2);
        else if (starts("FF")) {
            add(DateMask::Fraction, 2);
            compiled.tokens.back().width = 9;
            if (m < mn && mask[m] >= '1' && mask[m] <= '9')
                compiled.tokens.back().width = mask[m++] - '0';
        } else if (mask[m] == '"') {
            size_t close = mask.find('"', m + 1);
            if (close == std::string::npos) {
                compiled.error = ora::DateFormatNotRecognized;
                return compiled;
            }
            compiled.tokens.push_back({DateMask::Literal, 0, mask.substr(m + 1, close - m - 1)});
            m = close + 1;
        } else if (std::isalnum(static_cast<unsigned char>(mask[m]))) {
            compiled.error = ora::DateFormatNotRecognized;
            return compiled;
        } else {
            add(DateMask::Punctuation, 1);
        }
    }
    // As in Oracle: a 24-hour hour and a meridian indicator exclude each
    // other (ORA-01818), else 15 PM would read as hour 27.
    bool hour24 = false, meridian = false;
    for (const DateMask::Token& token : compiled.tokens) {
        hour24 = hour24 || token.kind == DateMask::Hour24;
        meridian = meridian || token.kind == DateMask::Meridian;
    }
    if (hour24 && meridian)
        compiled.error = ora::Hour24WithMeridian;
    return compiled;
}

int parseWithMask(const char* text, size_t tn, const DateMask& mask, DateTime& out)
{
    if (mask.error)
        return mask.error;
    DateTime d;
    d.year = -1;
    d.month = -1;
    bool pm = false, meridian = false;
    size_t t = 0;
    auto up = [&](size_t i) { return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i]))); };
    auto matches = [&](const std::string& word) {
        if (t + word.size() > tn)
            return false;
        for (size_t k = 0; k < word.size(); ++k)
            if (up(t + k) != word[k])
                return false;
        return true;
    };
    auto number = [&](int maxDigits, int& value) -> int {
        int count = 0;
        value = 0;
        while (t < tn && count < maxDigits && text[t] >= '0' && text[t] <= '9') {
            value = value * 10 + (text[t] - '0');
            ++t;
            ++count;
        }
        return count;
    };
    std::time_t now = 0;
    std::tm local{};
    auto today = [&]() -> const std::tm& {
        if (!now) {
            now = std::time(nullptr);
            localtime_r(&now, &local);
        }
        return local;
    };
    for (size_t at = 0; at < mask.tokens.size(); ++at) {
        const DateMask::Token& token = mask.tokens[at];
        // Oracle's rule: time fields at the end of the mask may be left out
        // of the text (they are 0); a date field or literal may not.
        if (t == tn && token.kind != DateMask::Punctuation) {
            if (!onlyTimeFieldsFrom(mask, at))
                return ora::DateInputTooShort;
            break;
        }
        int value = 0;
        switch (token.kind) {
        case DateMask::Year4:
            if (!number(4, value)) return ora::NonNumericInDate;
            if (value == 0) return ora::YearOutOfRange;
            d.year = value;
            break;
        case DateMask::Year2:
        case DateMask::RoundYear2: {
            if (!number(2, value)) return ora::NonNumericInDate;
            int year = today().tm_year + 1900;
            int century = year / 100 * 100;
            if (token.kind == DateMask::RoundYear2) {
                if (value >= 50 && year % 100 < 50)
                    century -= 100;
                else if (value < 50 && year % 100 >= 50)
                    century += 100;
            }
            d.year = century + value;
            break;
        }
        case DateMask::MonthName:
        case DateMask::MonthAbbrev: {
            int found = 0;
            for (int k = 0; k < 12 && !found; ++k) {
                std::string name = token.kind == DateMask::MonthName ? monthNames[k] : std::string(monthNames[k], 3);
                if (matches(name)) {
                    found = k + 1;
                    t += name.size();
                }
            }
            if (!found) return ora::InvalidMonth;
            d.month = found;
            break;
        }
        case DateMask::Month:
            if (!number(2, value)) return ora::NonNumericInDate;
            if (value < 1 || value > 12) return ora::InvalidMonth;
            d.month = value;
            break;
        case DateMask::Day:
            if (!number(2, value)) return ora::NonNumericInDate;
            if (value < 1 || value > 31) return ora::InvalidDay;
            d.day = value;
            break;
        case DateMask::Hour24:
            if (!number(2, value)) return ora::NonNumericInDate;
            if (value > 23) return ora::InvalidHour;
            d.hour = value;
            break;
        case DateMask::Hour12:
            if (!number(2, value)) return ora::NonNumericInDate;
            if (value < 1 || value > 12) return ora::InvalidHour;
            d.hour = value % 12;
            meridian = true;
            break;
        case DateMask::Minute:
            if (!number(2, value)) return ora::NonNumericInDate;
            if (value > 59) return ora::InvalidMinute;
            d.minute = value;
            break;
        case DateMask::Second:
            if (!number(2, value)) return ora::NonNumericInDate;
            if (value > 59) return ora::InvalidSecond;
            d.second = value;
            break;
        case DateMask::Fraction: {
            int count = number(token.width, value);
            if (!count) return ora::NonNumericInDate;
            for (int k = count; k < 9; ++k)
                value *= 10;
            d.nanos = value;
            break;
        }
        case DateMask::Meridian:
            if (matches("AM")) pm = false;
            else if (matches("PM")) pm = true;
            else return ora::LiteralDoesNotMatchFormat;
            t += 2;
            meridian = true;
            break;
        case DateMask::Literal:
            if (!matches(token.literal)) return ora::LiteralDoesNotMatchFormat;
            t += token.literal.size();
            break;
        case DateMask::Punctuation:
            // Oracle is lenient: any one punctuation character or blank, or none.
            if (t < tn && !std::isalnum(static_cast<unsigned char>(text[t])))
                ++t;
            break;
        }
    }
    while (t < tn && text[t] == ' ')
        ++t;
    if (t < tn)
        return ora::DatePictureEndsEarly;
    if (meridian && pm)
        d.hour += 12;
    // Oracle's defaults for what the mask leaves out: this year, this month, day 1.
    if (d.year < 0)
        d.year = today().tm_year + 1900;
    if (d.month < 0)
        d.month = today().tm_mon + 1;
    if (d.day > daysIn(d.year, d.month))
        return ora::InvalidDay;
    out = d;
    return 0;
}

int parseWithMask(const std::string& text, const std::string& mask, DateTime& out)
{
    // This form compiles the mask on each call. For many values with one mask, compile it once and
    // use the other overload.
    return parseWithMask(text.data(), text.size(), compileMask(mask), out);
}

} // namespace ocistandin
