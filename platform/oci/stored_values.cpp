// What Oracle does to a value written to a column of each type: NUMBER
// rounded to its scale (FLOAT(b) to its digits) and refused beyond its
// precision, BINARY_FLOAT rounded to single precision, character values
// counted in bytes or characters, RAW from hexadecimal text, dates in the
// stored form; and ORA_STORE, which applies the same to value expressions.
#include "stored_values.h"
#include "ora_errors.h"

#include "date_text.h"
#include "number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string_view>

namespace ocistandin {

namespace {

// NUMBER holds magnitudes below 1.0e126; below 1.0e-130 it holds zero.
constexpr double kNumberLimit = 1e126;
constexpr double kNumberSmallest = 1e-130;

// v rounded as a decimal NUMBER rounds it, on the shortest decimal form of v
// (1.005 gives 1.01), half away from zero: to `n` decimals, or with
// `significant` to n significant digits.
double roundDecimal(double v, int n, bool significant)
{
    char text[48];
    exponentText(v, 14, text, sizeof text);
    double back = 0;
    if (!readNumber(text, text + std::strlen(text), back) || back != v)
        exponentText(v, 16, text, sizeof text);
    const char* p = text;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[24];
    int count = 0;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.' && count < static_cast<int>(sizeof digits))
            digits[count++] = *p;
    const int exponent = std::atoi(p + 1); // |v| = d.ddd x 10^exponent
    int shift = exponent + 1;              // |v| = 0.dddd x 10^shift
    const int keep = significant ? n : shift + n; // digits before the rounding place
    if (keep >= count)
        return v;
    if (keep < 0)
        return 0.0;
    if (digits[keep] >= '5') {
        int i = keep - 1;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            // All nines (or none kept): 0.999 rounds up to 1.
            return std::copysign(std::pow(10.0, shift), v);
        }
    }
    if (keep == 0)
        return 0.0;
    char out[48];
    int at = std::snprintf(out, sizeof out, "%s0.", negative ? "-" : "");
    std::memcpy(out + at, digits, static_cast<size_t>(keep));
    at += keep;
    at += std::snprintf(out + at, sizeof out - static_cast<size_t>(at), "e%d", shift);
    double rounded = 0;
    return readNumber(out, out + at, rounded) ? rounded : v;
}

// Oracle's NUMBER rules for column t on v (rounded in place); 0 or the error.
int checkNumber(const BindTarget& t, double& v)
{
    if (t.type == SQLT_IBFLOAT) {
        // Beyond the largest single is an infinity, as IEEE 754 converts.
        if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max())
            v = std::copysign(std::numeric_limits<double>::infinity(), v);
        else
            v = static_cast<double>(static_cast<float>(v));
        return 0;
    }
    if (t.type != SQLT_NUM)
        return 0;
    // A NUMBER holds the infinities of a binary float as they are.
    if (!std::isfinite(v))
        return 0;
    if (t.scale == -127) {
        // FLOAT(b) keeps b binary digits: ceil(0.30103 b) decimal ones.
        if (t.precision > 0) {
            const int digits = static_cast<int>(std::ceil(t.precision * 0.30103));
            if (digits < 17 && v != 0)
                v = roundDecimal(v, digits, true);
        }
    } else if (t.scale >= 0) {
        if (v != std::floor(v))
            v = roundDecimal(v, t.scale, false);
    } else {
        const double factor = std::pow(10.0, -t.scale);
        v = std::round(v / factor) * factor;
    }
    if (std::fabs(v) >= kNumberLimit)
        return ora::NumericOverflow;
    if (t.precision > 0 && t.scale != -127 && std::fabs(v) >= std::pow(10.0, t.precision - t.scale))
        return ora::ValueBeyondPrecision;
    if (std::fabs(v) < kNumberSmallest)
        v = 0.0;
    return 0;
}

// Hexadecimal text into its bytes in out (an odd count of digits gets a
// leading 0); false for a character that is no hexadecimal digit.
bool hexToBytes(const char* text, size_t size, std::string& out)
{
    auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    out.clear();
    size_t i = 0;
    if (size % 2) {
        const int lo = digit(text[0]);
        if (lo < 0)
            return false;
        out += static_cast<char>(lo);
        i = 1;
    }
    for (; i < size; i += 2) {
        const int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

// A number as Oracle writes it into a character column: its shortest
// decimal digits, without a 0 before the point (0.5 is ".5").
void numberText(const StoredValue& v, std::string& out)
{
    char text[400];
    std::to_chars_result r{};
    if (v.kind == StoredValue::Integer) {
        r = std::to_chars(text, text + sizeof text, v.integer);
    } else {
        const double a = std::fabs(v.real);
        r = a != 0 && (a >= 1e40 || a < 1e-40) ? std::to_chars(text, text + sizeof text, v.real, std::chars_format::scientific)
                                              : std::to_chars(text, text + sizeof text, v.real, std::chars_format::fixed);
    }
    out.assign(text, r.ptr);
    const size_t zero = out[0] == '-' ? 1 : 0;
    if (out.size() > zero + 1 && out[zero] == '0' && out[zero + 1] == '.')
        out.erase(zero, 1);
}

void setText(StoredValue& v, const std::string& text, StoredValue::Kind kind = StoredValue::Text)
{
    v.kind = kind;
    v.data = text.data();
    v.size = text.size();
}

int toCharacter(const BindTarget& t, StoredValue& v, std::string& work, std::string& detail)
{
    static const char hex[] = "0123456789ABCDEF";
    switch (v.kind) {
    case StoredValue::Integer:
    case StoredValue::Real:
        numberText(v, work);
        setText(v, work);
        break;
    case StoredValue::Blob: // RAW written to text is its hexadecimal form
        work.clear();
        for (size_t i = 0; i < v.size; ++i) {
            const unsigned char c = static_cast<unsigned char>(v.data[i]);
            work += hex[c >> 4];
            work += hex[c & 15];
        }
        setText(v, work);
        break;
    default:
        break;
    }
    size_t actual = v.size, maximum = t.maxBytes;
    if (t.maxChars) {
        actual = 0;
        for (size_t i = 0; i < v.size; ++i)
            actual += (static_cast<unsigned char>(v.data[i]) & 0xC0) != 0x80;
        maximum = t.maxChars;
    }
    if (maximum && actual > maximum) {
        detail = t.label + " (actual: " + std::to_string(actual) + ", maximum: " + std::to_string(maximum) + ")";
        return ora::ValueTooLarge;
    }
    return 0;
}

int toNumber(const BindTarget& t, StoredValue& v)
{
    switch (v.kind) {
    case StoredValue::Blob:
        return ora::InconsistentDatatypes;
    case StoredValue::Text: {
        double d = 0;
        if (!readNumber(v.data, v.data + v.size, d))
            return ora::InvalidNumber;
        const double read = d;
        if (int code = checkNumber(t, d))
            return code;
        // A NUMBER that needed no rounding keeps the digits of its text
        // (SQLite's numeric affinity reads them, beyond a double's).
        if (t.type == SQLT_NUM && d == read && (t.scale == -127 || !std::memchr(v.data, '.', v.size))
            && !std::memchr(v.data, 'e', v.size) && !std::memchr(v.data, 'E', v.size))
            return 0;
        v.kind = StoredValue::Real;
        v.real = d;
        return 0;
    }
    case StoredValue::Integer: {
        double d = static_cast<double>(v.integer);
        if (int code = checkNumber(t, d))
            return code;
        if (t.type == SQLT_NUM && d == static_cast<double>(v.integer))
            return 0;
        v.kind = StoredValue::Real;
        v.real = d;
        return 0;
    }
    case StoredValue::Real:
        return checkNumber(t, v.real);
    default:
        return 0;
    }
}

int toDate(const BindTarget& t, StoredValue& v, std::string& work)
{
    if (v.kind != StoredValue::Text)
        return ora::InconsistentDatatypes;
    DateTime d;
    if (!parseIsoDate(v.data, v.size, d))
        return v.size > 4 && std::memcmp(v.data, "0000-", 5) == 0 ? ora::YearOutOfRange // year 0 is no year
                                                                   : ora::LiteralDoesNotMatchFormat;
    if (t.type == SQLT_DAT) {
        // A DATE has no fraction: the rest of the text is more than its format reads.
        if (d.nanos)
            return ora::DatePictureEndsEarly;
        if (v.size != 19 || v.data[10] != ' ') {
            work = formatIso(d, false);
            setText(v, work);
        }
    } else if (t.type == SQLT_TIMESTAMP && (v.size != 26 || v.data[10] != ' ')) {
        work = formatIso(d, true);
        setText(v, work);
    }
    return 0;
}

int toRaw(const BindTarget& t, StoredValue& v, std::string& work, std::string& detail)
{
    if (v.kind == StoredValue::Text) {
        // Text written to RAW is hexadecimal and stored as its bytes.
        if (!hexToBytes(v.data, v.size, work))
            return ora::InvalidHex;
        setText(v, work, StoredValue::Blob);
    } else if (v.kind != StoredValue::Blob) {
        return ora::InconsistentDatatypes;
    }
    if (t.maxBytes && v.size > t.maxBytes) {
        detail = t.label + " (actual: " + std::to_string(v.size) + ", maximum: " + std::to_string(t.maxBytes) + ")";
        return ora::ValueTooLarge;
    }
    return 0;
}

// "type,precision,scale,maxBytes,maxChars,label" back into a target.
bool parseTarget(const char* spec, BindTarget& t)
{
    long values[5];
    const char* p = spec;
    for (long& value : values) {
        char* end = nullptr;
        value = std::strtol(p, &end, 10);
        if (end == p || *end != ',')
            return false;
        p = end + 1;
    }
    t.type = static_cast<ub2>(values[0]);
    t.precision = static_cast<int>(values[1]);
    t.scale = static_cast<int>(values[2]);
    t.maxBytes = static_cast<size_t>(values[3]);
    t.maxChars = static_cast<size_t>(values[4]);
    t.label = p;
    return true;
}

// The targets of a connection's ORA_STORE calls by their text, read once:
// SQLite drops a function's cached argument data at every reset, which an
// array DML makes for each row.
struct TargetCache
{
    std::map<std::string, BindTarget, std::less<>> targets;
};

void oraStore(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* cache = static_cast<TargetCache*>(sqlite3_user_data(ctx));
    const char* spec = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    if (!spec) {
        sqlite3_result_error(ctx, oraError(ora::InternalError, "ORA_STORE target").text.c_str(), -1);
        return;
    }
    const std::string_view key(spec, static_cast<size_t>(sqlite3_value_bytes(argv[1])));
    auto found = cache->targets.find(key);
    if (found == cache->targets.end()) {
        BindTarget read;
        if (!parseTarget(spec, read)) {
            sqlite3_result_error(ctx, oraError(ora::InternalError, "ORA_STORE target").text.c_str(), -1);
            return;
        }
        // Statements come and go; the cache stays small.
        if (cache->targets.size() >= 4096)
            cache->targets.clear();
        found = cache->targets.emplace(std::string(key), std::move(read)).first;
    }
    const BindTarget* target = &found->second;
    StoredValue v;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER:
        v.kind = StoredValue::Integer;
        v.integer = sqlite3_value_int64(argv[0]);
        break;
    case SQLITE_FLOAT:
        v.kind = StoredValue::Real;
        v.real = sqlite3_value_double(argv[0]);
        break;
    case SQLITE_TEXT:
        v.kind = StoredValue::Text;
        v.data = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        v.size = static_cast<size_t>(sqlite3_value_bytes(argv[0]));
        break;
    case SQLITE_BLOB:
        v.kind = StoredValue::Blob;
        v.data = static_cast<const char*>(sqlite3_value_blob(argv[0]));
        v.size = static_cast<size_t>(sqlite3_value_bytes(argv[0]));
        break;
    default:
        break;
    }
    static thread_local std::string work;
    std::string detail;
    if (const int code = storeValue(*target, v, work, detail)) {
        sqlite3_result_error(ctx, oraError(code, detail).text.c_str(), -1);
        return;
    }
    switch (v.kind) {
    case StoredValue::Null: sqlite3_result_null(ctx); break;
    case StoredValue::Integer: sqlite3_result_int64(ctx, v.integer); break;
    case StoredValue::Real: sqlite3_result_double(ctx, v.real); break;
    case StoredValue::Text:
        sqlite3_result_text(ctx, v.data, static_cast<int>(v.size), SQLITE_TRANSIENT);
        break;
    case StoredValue::Blob:
        sqlite3_result_blob(ctx, v.data, static_cast<int>(v.size), SQLITE_TRANSIENT);
        break;
    }
}

} // namespace

int storeValue(const BindTarget& t, StoredValue& v, std::string& work, std::string& detail)
{
    // A zero-length character or binary value is NULL.
    if ((v.kind == StoredValue::Text || v.kind == StoredValue::Blob) && v.size == 0)
        v.kind = StoredValue::Null;
    if (v.kind == StoredValue::Null)
        return 0;
    switch (t.type) {
    case SQLT_CHR:
    case SQLT_AFC:
        return toCharacter(t, v, work, detail);
    case SQLT_NUM:
    case SQLT_IBFLOAT:
    case SQLT_IBDOUBLE:
        return toNumber(t, v);
    case SQLT_DAT:
    case SQLT_TIMESTAMP:
    case SQLT_TIMESTAMP_TZ:
    case SQLT_TIMESTAMP_LTZ:
        return toDate(t, v, work);
    case SQLT_BIN:
        return toRaw(t, v, work, detail);
    default:
        return 0;
    }
}

bool bindStored(sqlite3_stmt* st, int index, const StoredValue& v)
{
    switch (v.kind) {
    case StoredValue::Null: return sqlite3_bind_null(st, index) == SQLITE_OK;
    case StoredValue::Integer: return sqlite3_bind_int64(st, index, v.integer) == SQLITE_OK;
    case StoredValue::Real: return sqlite3_bind_double(st, index, v.real) == SQLITE_OK;
    case StoredValue::Text:
        return sqlite3_bind_text(st, index, v.data, static_cast<int>(v.size), SQLITE_TRANSIENT) == SQLITE_OK;
    case StoredValue::Blob:
        return sqlite3_bind_blob(st, index, v.data, static_cast<int>(v.size), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    return false;
}

std::string storeCall(const std::string& expression, const BindTarget& t)
{
    std::string spec = std::to_string(t.type) + "," + std::to_string(t.precision) + "," + std::to_string(t.scale)
        + "," + std::to_string(t.maxBytes) + "," + std::to_string(t.maxChars) + ",";
    for (char c : t.label)
        spec += c == '\'' ? std::string("''") : std::string(1, c);
    return "ORA_STORE((" + expression + "),'" + spec + "')";
}

void registerStoreFunction(sqlite3* db)
{
    sqlite3_create_function_v2(db, "ORA_STORE", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, new TargetCache, oraStore,
                               nullptr, nullptr, [](void* p) { delete static_cast<TargetCache*>(p); });
}

} // namespace ocistandin
