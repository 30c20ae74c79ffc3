// Fetch conversions: SQLite values into the external types of the defines,
// with NULL and truncation reported through indicators and column codes.
#include "fetch_values.h"
#include "ora_errors.h"

#include "date_text.h"
#include "number_text.h"
#include "text_codec.h"

#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ocistandin {

namespace {

bool parseNumber(const char* s, size_t n, double& out)
{
    return readNumber(s, s + n, out);
}

// The column's value as a double; 0 or the ORA error.
int numericValue(sqlite3_stmt* st, int column, double& out)
{
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_INTEGER: out = static_cast<double>(sqlite3_column_int64(st, column)); return 0;
    case SQLITE_FLOAT: out = sqlite3_column_double(st, column); return 0;
    case SQLITE_TEXT: {
        const char* s = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
        int n = sqlite3_column_bytes(st, column);
        return parseNumber(s, static_cast<size_t>(n), out) ? 0 : ora::InvalidNumber;
    }
    default: return ora::InconsistentDatatypes;
    }
}

// The caller's arrays need not be aligned: every element is copied in.
void setCodes(const Define& d, ub4 row, sb2 indicator, ub2 length, ub2 code)
{
    if (d.indicators)
        std::memcpy(reinterpret_cast<char*>(d.indicators) + row * sizeof(sb2), &indicator, sizeof indicator);
    if (d.lengths)
        std::memcpy(reinterpret_cast<char*>(d.lengths) + row * sizeof(ub2), &length, sizeof length);
    if (d.returnCodes)
        std::memcpy(reinterpret_cast<char*>(d.returnCodes) + row * sizeof(ub2), &code, sizeof code);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

void numberText(double v, char* out, size_t capacity)
{
    if (!std::isfinite(v)) {
        std::snprintf(out, capacity, "%s", std::isnan(v) ? "Nan" : v > 0 ? "Inf" : "-Inf");
        return;
    }
    // Most values have a short decimal form: the fewest decimals k for which
    // n / 10^k gives v back, with at most 15 digits, written without printf.
    static const double powers[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double magnitude = std::fabs(v);
    if (magnitude < 1e15 && capacity >= 24) {
        for (int k = 0; k < 16; ++k) {
            double scaled = magnitude * powers[k];
            if (scaled >= 1e15)
                break;
            long long n = std::llround(scaled);
            if (static_cast<double>(n) / powers[k] != magnitude)
                continue;
            char digits[24];
            int count = 0;
            do {
                digits[count++] = static_cast<char>('0' + n % 10);
                n /= 10;
            } while (n);
            char* p = out;
            if (v < 0)
                *p++ = '-';
            // Oracle writes no zero before the point: .5, not 0.5.
            for (int i = count - 1; i >= 0; --i) {
                if (i == k - 1)
                    *p++ = '.';
                *p++ = digits[i];
            }
            if (k > count) {
                // A value below 1 with zeros after the point: .00001.
                p = out + (v < 0 ? 1 : 0);
                char* q = p;
                *q++ = '.';
                for (int z = 0; z < k - count; ++z)
                    *q++ = '0';
                for (int i = count - 1; i >= 0; --i)
                    *q++ = digits[i];
                p = q;
            }
            *p = 0;
            return;
        }
    }
    // Fifteen significant digits, then Oracle's layout: no leading zero
    // before the point, plain digits unless the exponent is large.
    char digits[40];
    exponentText(std::fabs(v), 14, digits, sizeof digits);
    std::string mantissa;
    for (const char* p = digits; *p && *p != 'e'; ++p)
        if (*p != '.')
            mantissa += *p;
    int exponent = std::atoi(std::strchr(digits, 'e') + 1);
    while (mantissa.size() > 1 && mantissa.back() == '0')
        mantissa.pop_back();
    std::string text = v < 0 ? "-" : "";
    if (exponent >= 40 || exponent <= -40) {
        text += mantissa.substr(0, 1) + "." + (mantissa.size() > 1 ? mantissa.substr(1) : "0");
        char e[16];
        std::snprintf(e, sizeof e, "E%c%d", exponent < 0 ? '-' : '+', std::abs(exponent));
        text += e;
    } else if (exponent < 0) {
        text += "." + std::string(static_cast<size_t>(-exponent - 1), '0') + mantissa;
    } else if (static_cast<size_t>(exponent + 1) >= mantissa.size()) {
        text += mantissa + std::string(exponent + 1 - mantissa.size(), '0');
    } else {
        text += mantissa.substr(0, exponent + 1) + "." + mantissa.substr(exponent + 1);
    }
    std::snprintf(out, capacity, "%s", text.c_str());
}

int checkDefineType(ub2 dty, sb4 valueSize, bool utf16)
{
    if (valueSize < 0)
        return ora::UnreasonableConversion;
    switch (dty) {
    case SQLT_BDOUBLE: case SQLT_IBDOUBLE: return valueSize == 8 ? 0 : ora::UnreasonableConversion;
    case SQLT_BFLOAT: case SQLT_IBFLOAT: return valueSize == 4 ? 0 : ora::UnreasonableConversion;
    case SQLT_FLT: return valueSize == 4 || valueSize == 8 ? 0 : ora::UnreasonableConversion;
    case SQLT_INT:
    case SQLT_UIN:
        return valueSize == 1 || valueSize == 2 || valueSize == 4 || valueSize == 8 ? 0 : ora::UnreasonableConversion;
    case SQLT_DAT: return valueSize >= 7 ? 0 : ora::UnreasonableConversion; // a larger element is padding, not a cut
    case SQLT_STR: return valueSize >= (utf16 ? 2 : 1) ? 0 : ora::UnreasonableConversion;
    case SQLT_CHR: case SQLT_AFC: case SQLT_BIN: case SQLT_LBI: return 0;
    default: return ora::InconsistentDatatypes;
    }
}

FetchOutcome fetchValue(const Define& d, ub4 row, bool utf16, sqlite3_stmt* st, int column, const ColumnInfo& info,
                        int& errorCode)
{
    const size_t size = static_cast<size_t>(d.valueSize);
    uint8_t* out = static_cast<uint8_t*>(d.value) + static_cast<size_t>(row) * size;
    const int type = sqlite3_column_type(st, column);
    // Oracle has no empty strings: a zero-length text or binary value is NULL.
    if (type == SQLITE_NULL || ((type == SQLITE_TEXT || type == SQLITE_BLOB) && sqlite3_column_bytes(st, column) == 0)) {
        setCodes(d, row, -1, 0, ora::FetchedNull);
        return FetchOutcome::Null;
    }
    switch (d.dty) {
    case SQLT_BDOUBLE: case SQLT_IBDOUBLE: case SQLT_FLT: case SQLT_BFLOAT: case SQLT_IBFLOAT: {
        double v = 0;
        if ((errorCode = numericValue(st, column, v)) != 0)
            return FetchOutcome::Failed;
        if (size == 8) {
            std::memcpy(out, &v, 8);
        } else {
            float f = static_cast<float>(v);
            std::memcpy(out, &f, 4);
        }
        setCodes(d, row, 0, static_cast<ub2>(size), 0);
        return FetchOutcome::Ok;
    }
    case SQLT_INT: case SQLT_UIN: {
        double v = 0;
        sqlite3_int64 i = 0;
        if (type == SQLITE_INTEGER) {
            i = sqlite3_column_int64(st, column);
        } else {
            if ((errorCode = numericValue(st, column, v)) != 0)
                return FetchOutcome::Failed;
            if (!(std::fabs(v) < 9.2e18)) {
                errorCode = ora::IntegerOverflow;
                return FetchOutcome::Failed;
            }
            i = std::llround(v);
        }
        bool fits = true;
        if (d.dty == SQLT_UIN && i < 0)
            fits = false;
        else if (size < 8) {
            long double limit = std::ldexp(1.0L, static_cast<int>(size * 8) - (d.dty == SQLT_INT ? 1 : 0));
            fits = static_cast<long double>(i) < limit && (d.dty == SQLT_UIN || static_cast<long double>(i) >= -limit);
        }
        if (!fits) {
            errorCode = ora::IntegerOverflow;
            return FetchOutcome::Failed;
        }
        switch (size) {
        case 1: { int8_t v8 = static_cast<int8_t>(i); std::memcpy(out, &v8, 1); break; }
        case 2: { int16_t v16 = static_cast<int16_t>(i); std::memcpy(out, &v16, 2); break; }
        case 4: { int32_t v32 = static_cast<int32_t>(i); std::memcpy(out, &v32, 4); break; }
        default: std::memcpy(out, &i, 8); break;
        }
        setCodes(d, row, 0, static_cast<ub2>(size), 0);
        return FetchOutcome::Ok;
    }
    case SQLT_DAT: {
        DateTime dt;
        if (type != SQLITE_TEXT) {
            errorCode = ora::InconsistentDatatypes;
            return FetchOutcome::Failed;
        }
        const char* s = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
        if (!parseIsoDate(s, static_cast<size_t>(sqlite3_column_bytes(st, column)), dt)) {
            errorCode = ora::LiteralDoesNotMatchFormat;
            return FetchOutcome::Failed;
        }
        toOracleDate(dt, out);
        setCodes(d, row, 0, 7, 0);
        return FetchOutcome::Ok;
    }
    case SQLT_BIN: case SQLT_LBI: {
        const uint8_t* bytes = nullptr;
        size_t n = 0;
        std::string decoded;
        if (type == SQLITE_BLOB) {
            bytes = static_cast<const uint8_t*>(sqlite3_column_blob(st, column));
            n = static_cast<size_t>(sqlite3_column_bytes(st, column));
        } else if (type == SQLITE_TEXT) {
            // Text read as RAW is hexadecimal, as Oracle converts it.
            const char* s = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
            size_t len = static_cast<size_t>(sqlite3_column_bytes(st, column));
            if (len % 2) {
                errorCode = ora::InvalidHex;
                return FetchOutcome::Failed;
            }
            for (size_t k = 0; k < len; k += 2) {
                int hi = hexValue(s[k]), lo = hexValue(s[k + 1]);
                if (hi < 0 || lo < 0) {
                    errorCode = ora::InvalidHex;
                    return FetchOutcome::Failed;
                }
                decoded += static_cast<char>(hi * 16 + lo);
            }
            bytes = reinterpret_cast<const uint8_t*>(decoded.data());
            n = decoded.size();
        } else {
            errorCode = ora::InconsistentDatatypes;
            return FetchOutcome::Failed;
        }
        size_t copied = n < size ? n : size;
        if (copied)
            std::memcpy(out, bytes, copied);
        if (copied < n) {
            setCodes(d, row, static_cast<sb2>(n > 32767 ? 32767 : n), static_cast<ub2>(copied), ora::FetchedTruncated);
            return FetchOutcome::Truncated;
        }
        setCodes(d, row, 0, static_cast<ub2>(copied), 0);
        return FetchOutcome::Ok;
    }
    default: { // SQLT_STR, SQLT_CHR, SQLT_AFC
        char number[64];
        std::string hex, padded;
        const char* s = nullptr;
        size_t n = 0;
        if (type == SQLITE_TEXT) {
            s = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
            n = static_cast<size_t>(sqlite3_column_bytes(st, column));
            // A CHAR(n) value is as long as its column: blanks fill it up.
            size_t have = n, want = info.padBytes;
            if (info.padChars) {
                have = 0;
                for (size_t k = 0; k < n; ++k)
                    have += (static_cast<unsigned char>(s[k]) & 0xC0) != 0x80;
                want = info.padChars;
            }
            if (have < want) {
                padded.assign(s, n);
                padded.append(want - have, ' ');
                s = padded.data();
                n = padded.size();
            }
        } else if (type == SQLITE_INTEGER) {
            n = static_cast<size_t>(std::snprintf(number, sizeof number, "%lld",
                                                  static_cast<long long>(sqlite3_column_int64(st, column))));
            s = number;
        } else if (type == SQLITE_FLOAT) {
            numberText(sqlite3_column_double(st, column), number, sizeof number);
            s = number;
            n = std::strlen(number);
        } else {
            static const char digits[] = "0123456789ABCDEF";
            const auto* b = static_cast<const uint8_t*>(sqlite3_column_blob(st, column));
            int len = sqlite3_column_bytes(st, column);
            for (int k = 0; k < len; ++k) {
                hex += digits[b[k] >> 4];
                hex += digits[b[k] & 15];
            }
            s = hex.data();
            n = hex.size();
        }
        bool fits = false;
        size_t written = writeCallerText(s, n, utf16, out, size, d.dty == SQLT_STR, fits);
        if (!fits) {
            size_t full = callerTextBytes(s, n, utf16);
            setCodes(d, row, static_cast<sb2>(full > 32767 ? 32767 : full), static_cast<ub2>(written),
                     ora::FetchedTruncated);
            return FetchOutcome::Truncated;
        }
        setCodes(d, row, 0, static_cast<ub2>(written), 0);
        return FetchOutcome::Ok;
    }
    }
}

} // namespace ocistandin
