// Bind conversions: caller buffers of each external type into SQLite values,
// with every byte read through ByteReader.
#include "bind_values.h"
#include "ora_errors.h"

#include "byte_reader.h"
#include "date_text.h"
#include "stored_values.h"
#include "text_codec.h"

#include <sqlite3.h>

#include <cstring>

namespace ocistandin {

namespace {

// The address of element `row` of an array with `skip` bytes between
// elements (0: elements of `natural` bytes back to back).
const uint8_t* element(const void* base, ub4 skip, size_t natural, ub4 row)
{
    // The row number is widened to size_t before the multiplication, so a large array does not
    // wrap in 32 bits. With skip 0 and 4-byte elements, row 3 starts at byte 12; with skip 16 it
    // starts at byte 48.
    return static_cast<const uint8_t*>(base) + static_cast<size_t>(row) * (skip ? skip : natural);
}

// The size selects the C type, so the assignment to out extends the sign. The bytes are copied out
// rather than read through a cast pointer, because an array with an odd stride can leave its
// elements unaligned.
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
        // Values above INT64_MAX keep their bit pattern in out and so look negative there. The
        // caller has to test overflow and cast back to uint64_t to get the real value.
        overflow = v > static_cast<uint64_t>(INT64_MAX);
        out = static_cast<sqlite3_int64>(v);
        return true;
    }
    default: return false;
    }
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

    // The caller's value as SQLite holds values.
    StoredValue v;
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
        v.kind = StoredValue::Text;
        v.data = scratch.data();
        v.size = scratch.size();
        break;
    }
    case SQLT_BIN:
    case SQLT_LBI: {
        const uint8_t* p = nullptr;
        in.take(length, p);
        v.kind = StoredValue::Blob;
        v.data = reinterpret_cast<const char*>(p);
        v.size = length;
        break;
    }
    case SQLT_INT:
        if (!readSigned(in, size, v.integer))
            return ora::UnreasonableConversion;
        v.kind = StoredValue::Integer;
        break;
    case SQLT_UIN: {
        bool overflow = false;
        if (!readUnsigned(in, size, v.integer, overflow))
            return ora::UnreasonableConversion;
        v.kind = StoredValue::Integer;
        if (overflow) {
            v.kind = StoredValue::Real;
            v.real = static_cast<double>(static_cast<uint64_t>(v.integer));
        }
        break;
    }
    case SQLT_FLT:
    case SQLT_BFLOAT:
    case SQLT_BDOUBLE:
        if (size == 4) {
            float f = 0;
            if (!in.read(&f, 4))
                return ora::UnreasonableConversion;
            v.real = f;
        } else if (!in.read(&v.real, 8)) {
            return ora::UnreasonableConversion;
        }
        v.kind = StoredValue::Real;
        break;
    case SQLT_DAT: {
        uint8_t raw[7];
        DateTime d;
        if (!in.read(raw, 7) || !fromOracleDate(raw, d))
            return ora::NonNumericInDate;
        scratch = formatIso(d, false);
        v.kind = StoredValue::Text;
        v.data = scratch.data();
        v.size = scratch.size();
        break;
    }
    default:
        return ora::UnreasonableConversion;
    }
    // A zero-length character or binary value is NULL.
    if ((v.kind == StoredValue::Text || v.kind == StoredValue::Blob) && v.size == 0)
        v.kind = StoredValue::Null;
    if (target) {
        static thread_local std::string work;
        if (const int code = storeValue(*target, v, work, detail))
            return code;
    }
    return bindStored(st, index, v) ? 0 : ora::UnreasonableConversion;
}

} // namespace ocistandin
