// Decoders of dates, times and timestamps. Calendar dates are proleptic
// Gregorian; years the four-digit form cannot show, the infinities and
// fractions of a second are written the way the server writes them in text
// format.
#include "text_cell_writer.h"
#include "value_decoders.h"
#include "postgres/wire_reader.h"

#include <climits>
#include <ctime>

namespace pgdecode {

namespace {

constexpr int64_t kUnix2000 = 946684800; // 2000-01-01 as Unix time
constexpr int64_t kDays1970To2000 = 10957;

// The value as one big-endian integer; a value shorter than its type's size
// (no server sends one) is NULL.
template <typename T>
bool readValue(char** slot, const char* value, int length, T* out)
{
    if (readWhole(value, length, out))
        return true;
    *slot = cells::nullText();
    return false;
}

inline int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The microseconds after the whole second floorDiv gives (0 to 999999),
// without multiplying back: any value is allowed.
inline int64_t microsOfSecond(int64_t micros)
{
    const int64_t part = micros % 1000000;
    return part < 0 ? part + 1000000 : part;
}

struct Civil {
    int64_t year;
    int month;
    int day;
};

// Date of a day count since 1970-01-01.
Civil civilFromDays(int64_t z)
{
    z += 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    return Civil{yoe + era * 400 + (month <= 2), month, day};
}

inline int put2(char* text, int v)
{
    text[0] = char('0' + v / 10 % 10);
    text[1] = char('0' + v % 10);
    return 2;
}

// At least four digits, as "%04lld".
int putYear(char* text, long long year)
{
    char digits[20];
    int n = 0;
    do {
        digits[n++] = char('0' + year % 10);
        year /= 10;
    } while (year);
    while (n < 4)
        digits[n++] = '0';
    int len = 0;
    while (n)
        text[len++] = digits[--n];
    return len;
}

int putClock(char* text, int hour, int minute, int second)
{
    int n = put2(text, hour);
    text[n++] = ':';
    n += put2(text + n, minute);
    text[n++] = ':';
    n += put2(text + n, second);
    return n;
}

// The fraction of a second (0 to 999999 microseconds) as the server writes
// it: nothing for none, else a point and the digits without trailing zeros.
int putFraction(char* text, int64_t micros)
{
    if (micros <= 0)
        return 0;
    char digits[6];
    int64_t v = micros;
    for (int i = 5; i >= 0; --i) {
        digits[i] = char('0' + v % 10);
        v /= 10;
    }
    int n = 6;
    while (digits[n - 1] == '0')
        --n;
    text[0] = '.';
    for (int i = 0; i < n; ++i)
        text[1 + i] = digits[i];
    return n + 1;
}

// "YYYY-MM-DD", with the server's forms outside years 1 to 9999 ("10000-...",
// "... BC" for year 0 and before); time of day, with its fraction of a second,
// appended when given.
int dateTimeText(char* text, const Civil& c, int hour, int minute, int second, int64_t micros, bool withTime)
{
    const bool bc = c.year <= 0;
    int n = putYear(text, bc ? 1 - c.year : c.year);
    text[n++] = '-';
    n += put2(text + n, c.month);
    text[n++] = '-';
    n += put2(text + n, c.day);
    if (withTime) {
        text[n++] = ' ';
        n += putClock(text + n, hour, minute, second);
        n += putFraction(text + n, micros);
    }
    if (bc) {
        text[n++] = ' ';
        text[n++] = 'B';
        text[n++] = 'C';
    }
    return n;
}

void infinityCell(RowBuffer& buffer, char** slot, bool positive)
{
    if (positive)
        asciiCell(buffer, slot, "infinity", 8);
    else
        asciiCell(buffer, slot, "-infinity", 9);
}


} // namespace

void date(RowBuffer& buffer, char** slot, const char* value, int length)
{
    int32_t days;
    if (!readValue(slot, value, length, &days))
        return;
    if (days == INT32_MAX || days == INT32_MIN) {
        infinityCell(buffer, slot, days == INT32_MAX);
        return;
    }
    char text[40];
    asciiCell(buffer, slot, text, dateTimeText(text, civilFromDays(int64_t(days) + kDays1970To2000), 0, 0, 0, 0, false));
}

void time(RowBuffer& buffer, char** slot, const char* value, int length)
{
    int64_t micros;
    if (!readValue(slot, value, length, &micros))
        return;
    const int64_t s = micros / 1000000;
    char text[24];
    int n = putClock(text, int(s / 3600), int((s % 3600) / 60), int(s % 60));
    n += putFraction(text + n, microsOfSecond(micros));
    asciiCell(buffer, slot, text, n);
}

void timeTz(RowBuffer& buffer, char** slot, const char* value, int length)
{
    WireReader in(value, length);
    int64_t micros;
    int32_t zoneSeconds;
    if (!in.read(&micros) || !in.read(&zoneSeconds)) {
        *slot = cells::nullText();
        return;
    }
    const int64_t zone = zoneSeconds;
    const int64_t s = floorDiv(micros, 1000000);
    const int64_t z = zone < 0 ? -zone : zone;
    char text[40];
    int n = putClock(text, int(s / 3600), int((s % 3600) / 60), int(s % 60));
    n += putFraction(text + n, microsOfSecond(micros));
    // The zone is seconds west of UTC: the sign shows east as '+'.
    text[n++] = zone < 0 ? '+' : '-';
    n += put2(text + n, int(z / 3600));
    n += put2(text + n, int((z % 3600) / 60));
    // Seconds of a zone only where it has them (old local mean times).
    if (z % 60)
        n += put2(text + n, int(z % 60));
    asciiCell(buffer, slot, text, n);
}

void timestampUtc(RowBuffer& buffer, char** slot, const char* value, int length)
{
    int64_t micros;
    if (!readValue(slot, value, length, &micros))
        return;
    if (micros == INT64_MAX || micros == INT64_MIN) {
        infinityCell(buffer, slot, micros == INT64_MAX);
        return;
    }
    // Whole seconds toward the past and the fraction after them, as the
    // server splits an instant before 2000 too.
    const int64_t whole = floorDiv(micros, 1000000);
    const int64_t s = whole + kUnix2000;
    const int64_t days = floorDiv(s, 86400);
    const int64_t rest = s - days * 86400;
    char text[56];
    asciiCell(buffer, slot, text,
              dateTimeText(text, civilFromDays(days), int(rest / 3600), int((rest % 3600) / 60),
                           int(rest % 60), microsOfSecond(micros), true));
}

void timestampLocal(RowBuffer& buffer, char** slot, const char* value, int length)
{
    int64_t micros;
    if (!readValue(slot, value, length, &micros))
        return;
    if (micros == INT64_MAX || micros == INT64_MIN) {
        infinityCell(buffer, slot, micros == INT64_MAX);
        return;
    }
    const int64_t whole = floorDiv(micros, 1000000);
    const time_t s = time_t(whole + kUnix2000);
    struct tm local;
    if (!localtime_r(&s, &local)) {
        *slot = cells::nullText();
        return;
    }
    char text[56];
    const Civil c{int64_t(local.tm_year) + 1900, local.tm_mon + 1, local.tm_mday};
    asciiCell(buffer, slot, text,
              dateTimeText(text, c, local.tm_hour, local.tm_min, local.tm_sec, microsOfSecond(micros), true));
}

} // namespace pgdecode
