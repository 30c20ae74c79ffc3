// Dates and timestamps as stored (ISO 8601 text), as the 7-byte external
// DATE, and as read by TO_DATE / TO_TIMESTAMP with an Oracle format mask.
// Functions returning bool return true when they worked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ocistandin {

struct DateTime
{
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int nanos = 0;
};

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.f...]]" (or with 'T'), with an optional
// trailing zone that is ignored. False for anything else or an invalid date.
bool parseIsoDate(const char* s, size_t n, DateTime& out);

// "YYYY-MM-DD HH:MM:SS", and with ".ffffff" when withFraction.
std::string formatIso(const DateTime& d, bool withFraction);

// The 7-byte DATE: century+100, year+100, month, day, hour+1, minute+1, second+1.
void toOracleDate(const DateTime& d, uint8_t out[7]);
bool fromOracleDate(const uint8_t in[7], DateTime& out);

// An Oracle format mask read once: YYYY, RRRR, YY, RR, MM, MON, MONTH, DD,
// HH24, HH, HH12, MI, SS, FF[1-9], AM/PM, quoted literals, punctuation.
struct DateMask
{
    enum Kind { Year4, Year2, RoundYear2, Month, MonthName, MonthAbbrev, Day, Hour24, Hour12, Minute, Second,
                Fraction, Meridian, Literal, Punctuation };
    struct Token
    {
        Kind kind;
        int width;           // fraction digits
        std::string literal; // upper case
    };
    std::vector<Token> tokens;
    int error = 0; // ora::DateFormatNotRecognized for a mask Oracle does not know
};

DateMask compileMask(const std::string& mask);

// Reads text by a mask. On failure returns the ORA error number (1861, 1843,
// ...); 0 on success.
int parseWithMask(const char* text, size_t n, const DateMask& mask, DateTime& out);
int parseWithMask(const std::string& text, const std::string& mask, DateTime& out);

bool validDate(const DateTime& d);

} // namespace ocistandin
