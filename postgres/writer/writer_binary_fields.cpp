#include "writer_binary_fields.h"

#include "binary_value_text.h"

#include "common/number_text.h"
#include "host/cell_header.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace pgwriter {

const char kBinaryCopyHeader[19] = {'P', 'G', 'C', 'O', 'P', 'Y', '\n', '\377', '\r', '\n', '\0',
                                    0,   0,   0,   0,   0,   0,   0,    0};
const char kBinaryCopyTrailer[2] = {'\377', '\377'};

namespace {

// Type OIDs, as the server's catalogue has them.
constexpr Oid kBool = 16, kBytea = 17, kName = 19, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kJson = 114,
              kFloat4 = 700, kFloat8 = 701, kBpchar = 1042, kVarchar = 1043, kNumeric = 1700, kUuid = 2950,
              kJsonb = 3802;

// Longest value text read for a number, a boolean or a uuid: longer ones
// are refused.
constexpr size_t kMaxValueText = 1024;

void putInt16(char* p, int v)
{
    p[0] = char((v >> 8) & 0xFF);
    p[1] = char(v & 0xFF);
}

void putInt32(char* p, int32_t v)
{
    const uint32_t u = uint32_t(v);
    p[0] = char(u >> 24);
    p[1] = char(u >> 16);
    p[2] = char(u >> 8);
    p[3] = char(u);
}

void putInt64(char* p, int64_t v)
{
    const uint64_t u = uint64_t(v);
    for (int i = 0; i < 8; ++i)
        p[i] = char(u >> (56 - 8 * i));
}

// The value of a cell as the text the CSV COPY would send, ASCII only, in
// buf (kMaxValueText + 1 bytes). False for NULL; *fits false when it is not
// plain ASCII or too long (then no number, boolean or uuid).
bool valueText(Renderer kind, const char* cell, char* buf, size_t* n, bool* fits)
{
    *fits = true;
    switch (kind) {
    case Renderer::Number:
        if (cells::isNullNumber(cell))
            return false;
        *n = size_t(formatNumber(cells::numberOf(cell), buf));
        return true;
    case Renderer::Integer:
        if (cells::isNullInteger(cell))
            return false;
        *n = size_t(formatInteger(cells::integerOf(cell), buf));
        return true;
    case Renderer::Text:
        break;
    }
    const char* units;
    uint32_t count;
    if (!cells::textOf(cell, &units, &count))
        return false;
    if (count > kMaxValueText) {
        *fits = false;
        *n = 0;
        return true;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const unsigned unit = unsigned(uint8_t(units[2 * i])) | unsigned(uint8_t(units[2 * i + 1])) << 8;
        if (unit == 0 || unit >= 0x80) {
            *fits = false;
            break;
        }
        buf[i] = char(unit);
    }
    *n = count;
    return true;
}

// The numeric's binary form at out: ndigits, weight, sign, dscale, then
// base-10000 digits. Returns the end, or null when out of the format's range.
char* writeNumeric(const Decimal& d, char* out)
{
    if (d.scale > 0x3FFF)
        return nullptr;
    if (d.count == 0) {
        putInt16(out, 0);
        putInt16(out + 2, 0);
        putInt16(out + 4, 0);
        putInt16(out + 6, int(d.scale));
        return out + 8;
    }
    auto floorDiv = [](long a) { return a >= 0 ? a / 4 : -((-a + 3) / 4); };
    const long firstPower = d.lastPower + d.count - 1;
    const long weight = floorDiv(firstPower);
    const long lastGroup = floorDiv(d.lastPower);
    const long groups = weight - lastGroup + 1;
    if (weight > 0x7FFF || weight < -0x8000)
        return nullptr;
    char* slots = out + 8;
    std::memset(slots, 0, size_t(groups) * 2);
    long power = firstPower;
    static const int tens[4] = {1, 10, 100, 1000};
    for (const char* p = d.digits; p < d.end; ++p) {
        if (*p == '.')
            continue;
        const long slot = weight - floorDiv(power);
        const int at = int(power - floorDiv(power) * 4);
        char* s = slots + slot * 2;
        const int v = ((uint8_t(s[0]) << 8) | uint8_t(s[1])) + (*p - '0') * tens[at];
        putInt16(s, v);
        --power;
    }
    long used = groups;
    while (used > 0 && slots[(used - 1) * 2] == 0 && slots[(used - 1) * 2 + 1] == 0)
        --used;
    putInt16(out, int(used));
    putInt16(out + 2, int(weight));
    putInt16(out + 4, d.negative ? 0x4000 : 0);
    putInt16(out + 6, int(d.scale));
    return slots + used * 2;
}

const char* typeName(BinaryField field)
{
    switch (field) {
    case BinaryField::Bool:
        return "boolean";
    case BinaryField::Int2:
        return "smallint";
    case BinaryField::Int4:
        return "integer";
    case BinaryField::Int8:
        return "bigint";
    case BinaryField::Float4:
        return "real";
    case BinaryField::Float8:
        return "double precision";
    case BinaryField::Numeric:
        return "numeric";
    case BinaryField::Uuid:
        return "uuid";
    case BinaryField::Text:
    case BinaryField::Jsonb:
        break;
    }
    return "text";
}

// Writes the special numerics: NaN and the infinities.
char* writeSpecialNumeric(double v, char* out)
{
    putInt16(out, 0);
    putInt16(out + 2, 0);
    putInt16(out + 4, std::isnan(v) ? 0xC000 : v > 0 ? 0xD000 : 0xF000);
    putInt16(out + 6, 0);
    return out + 8;
}

// The value's bytes at out (no length word); null when refused.
char* writeValue(BinaryField field, const char* text, size_t n, char* out, Written* written)
{
    const char* e = text + n;
    *written = Written::BadValue;
    switch (field) {
    case BinaryField::Bool: {
        bool v = false;
        if (readBool(text, e, &v) != Read::Ok)
            return nullptr;
        *out = v ? 1 : 0;
        return out + 1;
    }
    case BinaryField::Int2:
    case BinaryField::Int4:
    case BinaryField::Int8: {
        const int64_t low = field == BinaryField::Int2 ? -32768 : field == BinaryField::Int4 ? INT32_MIN : INT64_MIN;
        const int64_t high = field == BinaryField::Int2 ? 32767 : field == BinaryField::Int4 ? INT32_MAX : INT64_MAX;
        int64_t v = 0;
        if (readInteger(text, e, low, high, &v) != Read::Ok)
            return nullptr;
        if (field == BinaryField::Int2) {
            putInt16(out, int(v));
            return out + 2;
        }
        if (field == BinaryField::Int4) {
            putInt32(out, int32_t(v));
            return out + 4;
        }
        putInt64(out, v);
        return out + 8;
    }
    case BinaryField::Float4:
    case BinaryField::Float8: {
        double v = 0;
        if (readFloat(text, e, &v) != Read::Ok)
            return nullptr;
        if (field == BinaryField::Float8) {
            uint64_t bits;
            std::memcpy(&bits, &v, 8);
            putInt64(out, int64_t(bits));
            return out + 8;
        }
        // Beyond a float's range, or so small it would read as 0: refused.
        if (std::isfinite(v) && std::fabs(v) > double(FLT_MAX))
            return nullptr;
        const float f = float(v);
        if (v != 0 && f == 0)
            return nullptr;
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        putInt32(out, int32_t(bits));
        return out + 4;
    }
    case BinaryField::Numeric: {
        const char* b = text;
        trimBlanks(&b, &e);
        if (sameLetters(b, e, "nan"))
            return writeSpecialNumeric(std::numeric_limits<double>::quiet_NaN(), out);
        for (const char* word : {"infinity", "+infinity", "inf", "+inf"})
            if (sameLetters(b, e, word))
                return writeSpecialNumeric(1, out);
        for (const char* word : {"-infinity", "-inf"})
            if (sameLetters(b, e, word))
                return writeSpecialNumeric(-1, out);
        Decimal d;
        if (readDecimal(b, e, &d) != Read::Ok)
            return nullptr;
        return writeNumeric(d, out);
    }
    case BinaryField::Uuid:
        if (readUuid(text, e, reinterpret_cast<unsigned char*>(out)) != Read::Ok)
            return nullptr;
        return out + 16;
    case BinaryField::Text:
    case BinaryField::Jsonb:
        break;
    }
    // Texts of numbers (cells of other kinds into text columns).
    if (field == BinaryField::Jsonb)
        *out++ = 1;
    std::memcpy(out, text, n);
    *written = Written::Done;
    return out + n;
}

} // namespace

bool binaryFieldOf(Oid type, BinaryField* field)
{
    switch (type) {
    case kBool:
        *field = BinaryField::Bool;
        return true;
    case kInt2:
        *field = BinaryField::Int2;
        return true;
    case kInt4:
        *field = BinaryField::Int4;
        return true;
    case kInt8:
        *field = BinaryField::Int8;
        return true;
    case kFloat4:
        *field = BinaryField::Float4;
        return true;
    case kFloat8:
        *field = BinaryField::Float8;
        return true;
    case kNumeric:
        *field = BinaryField::Numeric;
        return true;
    case kText:
    case kVarchar:
    case kBpchar:
    case kName:
    case kJson:
        *field = BinaryField::Text;
        return true;
    case kJsonb:
        *field = BinaryField::Jsonb;
        return true;
    case kUuid:
        *field = BinaryField::Uuid;
        return true;
    case kBytea:
    default:
        return false;
    }
}

size_t binaryFieldBound(BinaryField field, Renderer kind, const char* cell)
{
    if (field == BinaryField::Text || field == BinaryField::Jsonb) {
        const char* units;
        uint32_t count;
        if (kind == Renderer::Text)
            return 5 + (cells::textOf(cell, &units, &count) ? size_t(count) * 3 : 0);
        return 5 + numbertext::kMaxNumberText;
    }
    if (field == BinaryField::Numeric) {
        // 8 bytes of head, a base-10000 digit for four decimal ones and two
        // more for the ends.
        const char* units;
        uint32_t count = numbertext::kMaxNumberText;
        if (kind == Renderer::Text && !cells::textOf(cell, &units, &count))
            count = 0;
        return 4 + 8 + 2 * (size_t(count) / 4 + 3);
    }
    return 4 + 16;
}

char* writeBinaryField(BinaryField field, Renderer kind, const char* cell, char* out, Written* written)
{
    *written = Written::Done;
    if ((field == BinaryField::Text || field == BinaryField::Jsonb) && kind == Renderer::Text) {
        // Texts go as UTF-8, straight from the cell.
        const char* units;
        uint32_t count;
        if (!cells::textOf(cell, &units, &count)) {
            putInt32(out, -1);
            return out + 4;
        }
        char* value = out + 4;
        if (field == BinaryField::Jsonb)
            *value++ = 1;
        const long n = toUtf8(units, count, value, false, false);
        if (n < 0) {
            *written = Written::HasNul;
            return nullptr;
        }
        putInt32(out, int32_t((value + n) - (out + 4)));
        return value + n;
    }
    char text[kMaxValueText + 1];
    size_t n = 0;
    bool fits = true;
    if (!valueText(kind, cell, text, &n, &fits)) {
        putInt32(out, -1);
        return out + 4;
    }
    if (!fits) {
        *written = Written::BadValue;
        return nullptr;
    }
    char* end = writeValue(field, text, n, out + 4, written);
    if (!end)
        return nullptr;
    *written = Written::Done;
    putInt32(out, int32_t(end - (out + 4)));
    return end;
}

QString binaryRefusal(BinaryField field, Renderer kind, const char* cell)
{
    QString value;
    switch (kind) {
    case Renderer::Number: {
        char text[numbertext::kMaxNumberText + 2];
        value = QString::fromLatin1(text, formatNumber(cells::numberOf(cell), text));
        break;
    }
    case Renderer::Integer: {
        char text[12];
        value = QString::fromLatin1(text, formatInteger(cells::integerOf(cell), text));
        break;
    }
    case Renderer::Text: {
        const char* units;
        uint32_t count = 0;
        if (cells::textOf(cell, &units, &count))
            value = QString::fromUtf16(reinterpret_cast<const char16_t*>(units), int(count));
        break;
    }
    }
    if (value.size() > int(kMaxValueText))
        return QStringLiteral("ERROR:  a value of %1 characters is too long for type %2")
            .arg(value.size())
            .arg(QLatin1String(typeName(field)));
    // Within the syntax of the type, a value beyond its range.
    char text[kMaxValueText + 1];
    size_t n = 0;
    bool fits = true;
    bool range = false;
    if (valueText(kind, cell, text, &n, &fits) && fits) {
        const char* b = text;
        const char* e = text + n;
        switch (field) {
        case BinaryField::Int2:
        case BinaryField::Int4:
        case BinaryField::Int8: {
            int64_t v;
            range = readInteger(b, e, INT64_MIN, INT64_MAX, &v) == Read::Range
                || (readInteger(b, e, INT64_MIN, INT64_MAX, &v) == Read::Ok);
            break;
        }
        case BinaryField::Float4:
        case BinaryField::Float8: {
            double v;
            range = readFloat(b, e, &v) != Read::Syntax;
            break;
        }
        case BinaryField::Numeric: {
            Decimal d;
            range = readDecimal(b, e, &d) == Read::Ok;
            break;
        }
        default:
            break;
        }
    }
    if (!range)
        return QStringLiteral("ERROR:  invalid input syntax for type %1: \"%2\"").arg(QLatin1String(typeName(field)), value);
    if (field == BinaryField::Numeric)
        return QStringLiteral("ERROR:  value overflows numeric format");
    if (field == BinaryField::Float4 || field == BinaryField::Float8)
        return QStringLiteral("ERROR:  \"%1\" is out of range for type %2").arg(value, QLatin1String(typeName(field)));
    return QStringLiteral("ERROR:  value \"%1\" is out of range for type %2").arg(value, QLatin1String(typeName(field)));
}

} // namespace pgwriter
