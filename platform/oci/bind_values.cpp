// Bind conversions: caller buffers of each external type into SQLite values,
// with every byte read through ByteReader.
#include "bind_values.h"
#include "ora_errors.h"

#include "bind_targets.h"
#include "byte_reader.h"
#include "date_text.h"
#include "text_codec.h"

#include <sqlite3.h>

#include <cstring>

namespace ocistandin {

namespace {

// The address of element `row` of an array with `skip` bytes between
// elements (0: elements of `natural` bytes back to back).
const uint8_t* element(const void* base, ub4 skip, size_t natural, ub4 row)
{
    return static_cast<const uint8_t*>(base) + static_cast<size_t>(row) * (skip ? skip : natural);
}

bool readSigned(ByteReader& in, size_t size, sqlite3_int64& out)
{
    switch (size) {
    case 1: { int8_t v; if (!in.read(&v, 1)) return false; out = v; return true; }
    case 2: { int16_t v; if (!in.read(&v, 2)) return false; out = v; return true; }
    case 4: { int32_t v; if (!in.read(&v, 4)) return false; out = v; return true; }
    case 8: { int64_t v; if (!in.read(&v, 8)) return false; out = v; return true; }
    default: return false;
    }
}

bool readUnsigned(ByteReader& in, size_t size, sqlite3_int64& out, bool& overflow)
{
    overflow = false;
    switch (size) {
    case 1: { uint8_t v; if (!in.read(&v, 1)) return false; out = v; return true; }
    case 2: { uint16_t v; if (!in.read(&v, 2)) return false; out = v; return true; }
    case 4: { uint32_t v; if (!in.read(&v, 4)) return false; out = v; return true; }
    case 8: {
        uint64_t v;
        if (!in.read(&v, 8))
            return false;
        overflow = v > static_cast<uint64_t>(INT64_MAX);
        out = static_cast<sqlite3_int64>(v);
        return true;
    }
    default: return false;
    }
}

// Hexadecimal text into its bytes, in place (an odd count of digits gets a
// leading 0); false for a character that is no hexadecimal digit.
bool hexToBytes(std::string& text)
{
    auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    if (text.size() % 2)
        text.insert(text.begin(), '0');
    std::string bytes;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes += static_cast<char>(hi * 16 + lo);
    }
    text.swap(bytes);
    return true;
}

} // namespace

int checkBindType(ub2 dty, sb8 valueSize)
{
    if (valueSize < 0)
        return ora::UnreasonableConversion;
    switch (dty) {
    case SQLT_CHR:
    case SQLT_STR:
    case SQLT_AFC:
    case SQLT_BIN:
    case SQLT_LBI:
        return 0;
    case SQLT_INT:
    case SQLT_UIN:
        return valueSize == 1 || valueSize == 2 || valueSize == 4 || valueSize == 8 ? 0 : ora::UnreasonableConversion;
    case SQLT_FLT:
        return valueSize == 4 || valueSize == 8 ? 0 : ora::UnreasonableConversion;
    case SQLT_BFLOAT:
        return valueSize == 4 ? 0 : ora::UnreasonableConversion;
    case SQLT_BDOUBLE:
        return valueSize == 8 ? 0 : ora::UnreasonableConversion;
    case SQLT_DAT:
        return valueSize >= 7 ? 0 : ora::UnreasonableConversion;
    default:
        return ora::UnreasonableConversion;
    }
}

int bindRowValue(const Bind& b, ub4 row, bool utf16, sqlite3_stmt* st, const BindTarget* target,
                 std::string& scratch, std::string& detail)
{
    const int index = static_cast<int>(b.position);
    const size_t size = static_cast<size_t>(b.valueSize);

    if (b.indicators) {
        ByteReader ind(element(b.indicators, b.indicatorSkip, sizeof(sb2), row), sizeof(sb2));
        sb2 indicator = 0;
        ind.read(&indicator, sizeof indicator);
        if (indicator == -1)
            return sqlite3_bind_null(st, index) == SQLITE_OK ? 0 : ora::UnreasonableConversion;
    }
    size_t length = size;
    if (b.lengths) {
        if (b.lengths32) {
            ub4 v = 0;
            ByteReader len(element(b.lengths, b.lengthSkip, sizeof(ub4), row), sizeof(ub4));
            len.read(&v, sizeof v);
            length = v;
        } else {
            ub2 v = 0;
            ByteReader len(element(b.lengths, b.lengthSkip, sizeof(ub2), row), sizeof(ub2));
            len.read(&v, sizeof v);
            length = v;
        }
    }
    // A length beyond the buffer is the caller's error, never read past.
    if (length > size)
        return ora::UnreasonableConversion;
    if (!b.value && length > 0)
        return ora::UnreasonableConversion;
    ByteReader in(b.value ? element(b.value, b.valueSkip, size, row) : nullptr, size);

    switch (b.dty) {
    case SQLT_CHR:
    case SQLT_AFC:
    case SQLT_STR: {
        const uint8_t* p = nullptr;
        in.take(length, p);
        // Only a NUL-terminated string ends at its NUL; SQLT_CHR and SQLT_AFC
        // are as long as their length says.
        if (!callerTextToUtf8(p, length, utf16, scratch, b.dty == SQLT_STR))
            return ora::UnreasonableConversion;
        // A zero-length character value is NULL.
        if (scratch.empty())
            return sqlite3_bind_null(st, index) == SQLITE_OK ? 0 : ora::UnreasonableConversion;
        if (target && target->type == SQLT_BIN) {
            // Text written to RAW is hexadecimal and stored as its bytes.
            if (!hexToBytes(scratch))
                return ora::InvalidHex;
            if (int code = checkBoundBytes(*target, scratch.size(), detail))
                return code;
            return sqlite3_bind_blob(st, index, scratch.data(), static_cast<int>(scratch.size()), SQLITE_TRANSIENT)
                    == SQLITE_OK ? 0 : ora::UnreasonableConversion;
        }
        if (target) {
            double number = 0;
            bool asNumber = false;
            if (int code = checkBoundText(*target, scratch, detail, number, asNumber))
                return code;
            if (asNumber)
                return sqlite3_bind_double(st, index, number) == SQLITE_OK ? 0 : ora::UnreasonableConversion;
        }
        return sqlite3_bind_text(st, index, scratch.data(), static_cast<int>(scratch.size()), SQLITE_TRANSIENT)
                == SQLITE_OK ? 0 : ora::UnreasonableConversion;
    }
    case SQLT_BIN:
    case SQLT_LBI: {
        const uint8_t* p = nullptr;
        in.take(length, p);
        if (length == 0)
            return sqlite3_bind_null(st, index) == SQLITE_OK ? 0 : ora::UnreasonableConversion;
        if (target)
            if (int code = checkBoundBytes(*target, length, detail))
                return code;
        return sqlite3_bind_blob(st, index, p, static_cast<int>(length), SQLITE_TRANSIENT) == SQLITE_OK
                   ? 0
                   : ora::UnreasonableConversion;
    }
    case SQLT_INT: {
        sqlite3_int64 v = 0;
        if (!readSigned(in, size, v))
            return ora::UnreasonableConversion;
        if (target) {
            double d = static_cast<double>(v);
            if (int code = checkBoundNumber(*target, d))
                return code;
            if (target->type == SQLT_NUM && target->scale < 0 && target->scale != -127)
                return sqlite3_bind_double(st, index, d) == SQLITE_OK ? 0 : ora::UnreasonableConversion;
        }
        return sqlite3_bind_int64(st, index, v) == SQLITE_OK ? 0 : ora::UnreasonableConversion;
    }
    case SQLT_UIN: {
        sqlite3_int64 v = 0;
        bool overflow = false;
        if (!readUnsigned(in, size, v, overflow))
            return ora::UnreasonableConversion;
        if (target) {
            double d = overflow ? static_cast<double>(static_cast<uint64_t>(v)) : static_cast<double>(v);
            if (int code = checkBoundNumber(*target, d))
                return code;
            if (target->type == SQLT_NUM && target->scale < 0 && target->scale != -127)
                return sqlite3_bind_double(st, index, d) == SQLITE_OK ? 0 : ora::UnreasonableConversion;
        }
        if (overflow) {
            uint64_t u = static_cast<uint64_t>(v);
            return sqlite3_bind_double(st, index, static_cast<double>(u)) == SQLITE_OK ? 0
                                                                                       : ora::UnreasonableConversion;
        }
        return sqlite3_bind_int64(st, index, v) == SQLITE_OK ? 0 : ora::UnreasonableConversion;
    }
    case SQLT_FLT:
    case SQLT_BFLOAT:
    case SQLT_BDOUBLE: {
        double d = 0;
        if (size == 4) {
            float f = 0;
            if (!in.read(&f, 4))
                return ora::UnreasonableConversion;
            d = f;
        } else if (!in.read(&d, 8)) {
            return ora::UnreasonableConversion;
        }
        if (target)
            if (int code = checkBoundNumber(*target, d))
                return code;
        return sqlite3_bind_double(st, index, d) == SQLITE_OK ? 0 : ora::UnreasonableConversion;
    }
    case SQLT_DAT: {
        uint8_t raw[7];
        DateTime d;
        if (!in.read(raw, 7) || !fromOracleDate(raw, d))
            return ora::NonNumericInDate;
        scratch = formatIso(d, false);
        return sqlite3_bind_text(st, index, scratch.data(), static_cast<int>(scratch.size()), SQLITE_TRANSIENT)
                == SQLITE_OK ? 0 : ora::UnreasonableConversion;
    }
    default:
        return ora::UnreasonableConversion;
    }
}

} // namespace ocistandin
