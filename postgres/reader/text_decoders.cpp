// Decoders of texts and bytes.
#include "text_cell_writer.h"
#include "value_decoders.h"
#include "postgres/wire_reader.h"

namespace pgdecode {

namespace {

// UTF-8 to UTF-16 code units at out; never reads past end. Bytes that cannot
// start a sequence, and a sequence cut off by the end, become code units of
// the same value.
char* decodeUtf8(const unsigned char* s, const unsigned char* end, char* out)
{
    while (s < end) {
        const uint32_t b = *s;
        if (b < 0x80) {
            putUnit(out, b);
            ++s;
            continue;
        }
        int extra;
        uint32_t cp;
        if ((b & 0xE0) == 0xC0) {
            extra = 1;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            cp = b & 0x07;
        } else {
            putUnit(out, b);
            ++s;
            continue;
        }
        if (end - s <= extra) {
            putUnit(out, b);
            ++s;
            continue;
        }
        for (int i = 1; i <= extra; ++i)
            cp = (cp << 6) | (s[i] & 0x3F);
        s += extra + 1;
        putCodePoint(out, cp);
    }
    return out;
}

// Code units decodeUtf8 writes for the bytes; only asked for values whose
// byte count alone does not show that they fit in one cell.
uint64_t utf16Units(const unsigned char* s, const unsigned char* end)
{
    uint64_t units = 0;
    while (s < end) {
        const uint32_t b = *s;
        int extra = 0;
        if ((b & 0xE0) == 0xC0)
            extra = 1;
        else if ((b & 0xF0) == 0xE0)
            extra = 2;
        else if ((b & 0xF8) == 0xF0)
            extra = 3;
        if (extra == 0 || end - s <= extra) {
            ++units;
            ++s;
            continue;
        }
        units += extra == 3 ? 2 : 1;
        s += extra + 1;
    }
    return units;
}

void utf8Cell(RowBuffer& buffer, char** slot, const unsigned char* s, const unsigned char* end)
{
    if (s == end) {
        *slot = cells::emptyText();
        return;
    }
    // Every byte gives at most one code unit (four-byte sequences give two).
    uint64_t maxUnits = uint64_t(end - s);
    if (!cells::textFits(maxUnits))
        maxUnits = utf16Units(s, end);
    TextCell cell = reserveText(buffer, slot, maxUnits);
    if (!cell.units)
        return;
    finishText(slot, cell, decodeUtf8(s, end, cell.units));
}

inline bool isTrimmed(unsigned char c)
{
    return c == ' ' || c == '\t' || c == 0;
}

const char kZero[4] = {0, 0, 0, 0};
const char kOne[4] = {1, 0, 0, 0};

} // namespace

void utf8Text(RowBuffer& buffer, char** slot, const char* value, int length)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(value);
    const unsigned char* end = s + (length > 0 ? length : 0);
    while (end - s > 1 && end[-1] == 0)
        --end;
    utf8Cell(buffer, slot, s, end);
}

void trimmedText(RowBuffer& buffer, char** slot, const char* value, int length)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(value);
    const unsigned char* end = s + (length > 0 ? length : 0);
    while (end > s && isTrimmed(end[-1]))
        --end;
    while (s < end && isTrimmed(*s))
        ++s;
    utf8Cell(buffer, slot, s, end);
}

void keptText(RowBuffer& buffer, char** slot, const char* value, int length)
{
    utf8Text(buffer, slot, value, length);
}

void name(RowBuffer& buffer, char** slot, const char* value, int length)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(value);
    const unsigned char* end = s;
    const unsigned char* limit = s + (length > 0 ? length : 0);
    while (end < limit && *end)
        ++end;
    utf8Cell(buffer, slot, s, end);
}

void hex(RowBuffer& buffer, char** slot, const char* value, int length)
{
    if (length <= 0) {
        *slot = cells::emptyText();
        return;
    }
    static const char digits[] = "0123456789ABCDEF";
    TextCell cell = reserveText(buffer, slot, uint64_t(length) * 2);
    if (!cell.units)
        return;
    char* out = cell.units;
    for (int i = 0; i < length; ++i) {
        const unsigned char b = static_cast<unsigned char>(value[i]);
        putUnit(out, static_cast<unsigned char>(digits[b >> 4]));
        putUnit(out, static_cast<unsigned char>(digits[b & 15]));
    }
    finishText(slot, cell, out);
}

void boolText(RowBuffer&, char** slot, const char* value, int length)
{
    const char c = length > 0 ? value[0] : 0;
    const bool isFalse = length > 0 && (c == '0' || c == 'F' || c == 'N' || c == 'f' || c == 'n');
    *slot = const_cast<char*>(isFalse ? kZero : kOne);
}

void boolBinary(RowBuffer&, char** slot, const char* value, int length)
{
    uint8_t b = 0;
    readWhole(value, length, &b);
    *slot = const_cast<char*>(b ? kOne : kZero);
}

void alwaysNull(RowBuffer&, char** slot, const char*, int)
{
    *slot = cells::nullText();
}

} // namespace pgdecode
