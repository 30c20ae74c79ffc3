#include "writer_values.h"

#include "common/number_text.h"
#include "host/cell_header.h"
#include "host/row_buffer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace pgwriter {

Renderer rendererOfMeta(int metaType)
{
    switch (cells::kindOfMeta(metaType)) {
    case cells::Kind::Number:
        return Renderer::Number;
    case cells::Kind::Integer:
        return Renderer::Integer;
    case cells::Kind::Text:
        break;
    }
    return Renderer::Text;
}

int formatInteger(uint32_t value, char* out)
{
    char digits[10];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    for (int i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    return n;
}

int formatNumber(double value, char* out)
{
    if (std::isnan(value)) {
        std::memcpy(out, "NaN", 3);
        return 3;
    }
    if (std::isinf(value)) {
        if (value < 0) {
            std::memcpy(out, "-Infinity", 9);
            return 9;
        }
        std::memcpy(out, "Infinity", 8);
        return 8;
    }
    // Whole numbers below 10^15 print as their digits; this path spares the
    // general formatter for the common case.
    if (value == std::floor(value) && std::fabs(value) < 1e15 && !(value == 0 && std::signbit(value))) {
        long long whole = (long long)value;
        int n = 0;
        unsigned long long magnitude = whole < 0 ? 0ull - (unsigned long long)whole : (unsigned long long)whole;
        if (whole < 0)
            out[n++] = '-';
        char digits[20];
        int d = 0;
        do {
            digits[d++] = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        while (d)
            out[n++] = digits[--d];
        return n;
    }
    // The shortest text that reads back to the same double, so the server
    // stores what came in.
    return int(numbertext::formatShortest(value, out) - out);
}

namespace {

inline bool plainAscii(unsigned char c, bool quote, bool backslash)
{
    return c != 0 && !(quote && c == '\'') && !(backslash && c == '\\');
}

} // namespace

long toUtf8(const char* units, uint32_t count, char* out, bool quote, bool backslash)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(units);
    char* o = out;
    for (uint32_t i = 0; i < count; ++i) {
        // Runs of plain ASCII four units at a time.
        while (i + 4 <= count) {
            uint64_t four;
            std::memcpy(&four, p + 2 * i, 8);
            if (four & 0xFF80FF80FF80FF80ull)
                break;
            const unsigned char c[4] = {p[2 * i], p[2 * i + 2], p[2 * i + 4], p[2 * i + 6]};
            if (!plainAscii(c[0], quote, backslash) || !plainAscii(c[1], quote, backslash)
                || !plainAscii(c[2], quote, backslash) || !plainAscii(c[3], quote, backslash))
                break;
            std::memcpy(o, c, 4);
            o += 4;
            i += 4;
        }
        if (i >= count)
            break;
        uint32_t u = uint32_t(p[2 * i]) | uint32_t(p[2 * i + 1]) << 8;
        if (u < 0x80) {
            if (u == 0)
                return -1;
            if ((quote && u == '\'') || (backslash && u == '\\'))
                *o++ = char(u);
            *o++ = char(u);
        } else if (u < 0x800) {
            *o++ = char(0xC0 | (u >> 6));
            *o++ = char(0x80 | (u & 0x3F));
        } else if (u >= 0xD800 && u < 0xDC00 && i + 1 < count) {
            uint32_t low = uint32_t(p[2 * i + 2]) | uint32_t(p[2 * i + 3]) << 8;
            if (low >= 0xDC00 && low < 0xE000) {
                uint32_t c = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                *o++ = char(0xF0 | (c >> 18));
                *o++ = char(0x80 | ((c >> 12) & 0x3F));
                *o++ = char(0x80 | ((c >> 6) & 0x3F));
                *o++ = char(0x80 | (c & 0x3F));
                ++i;
                continue;
            }
            *o++ = char(0xE0 | (u >> 12));
            *o++ = char(0x80 | ((u >> 6) & 0x3F));
            *o++ = char(0x80 | (u & 0x3F));
        } else {
            *o++ = char(0xE0 | (u >> 12));
            *o++ = char(0x80 | ((u >> 6) & 0x3F));
            *o++ = char(0x80 | (u & 0x3F));
        }
    }
    return long(o - out);
}

namespace {

bool holdsBackslash(const char* units, uint32_t count)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(units);
    for (uint32_t i = 0; i < count; ++i)
        if (p[2 * i] == '\\' && p[2 * i + 1] == 0)
            return true;
    return false;
}

Written appendNull(TextBuffer& out, TextForm form, int blockRows, int rowsInBlock)
{
    if (form == TextForm::Csv)
        return Written::Done;
    if (!out.reserve(4, blockRows, rowsInBlock))
        return Written::NoMemory;
    out.append("null", 4);
    return Written::Done;
}

} // namespace

Written renderValue(TextBuffer& out, Renderer kind, const char* cell, TextForm form, int blockRows, int rowsInBlock)
{
    switch (kind) {
    case Renderer::Number: {
        if (cells::isNullNumber(cell))
            return appendNull(out, form, blockRows, rowsInBlock);
        if (!out.reserve(34, blockRows, rowsInBlock))
            return Written::NoMemory;
        double value = cells::numberOf(cell);
        // In SQL text the special values are string literals ('NaN').
        bool special = form != TextForm::Csv && !std::isfinite(value);
        if (special)
            out.append('\'');
        out.advance(size_t(formatNumber(value, out.end())));
        if (special)
            out.append('\'');
        return Written::Done;
    }
    case Renderer::Integer:
        if (cells::isNullInteger(cell))
            return appendNull(out, form, blockRows, rowsInBlock);
        if (!out.reserve(11, blockRows, rowsInBlock))
            return Written::NoMemory;
        out.advance(size_t(formatInteger(cells::integerOf(cell), out.end())));
        return Written::Done;
    case Renderer::Text:
        break;
    }
    const char* units;
    uint32_t count;
    if (!cells::textOf(cell, &units, &count))
        return appendNull(out, form, blockRows, rowsInBlock);
    // A server that reads backslashes in '' literals gets E'' with doubled
    // backslashes, so a value can never end its literal early.
    bool escape = form == TextForm::SqlBackslash && holdsBackslash(units, count);
    if (!out.reserve(size_t(count) * 3 + 3, blockRows, rowsInBlock))
        return Written::NoMemory;
    size_t start = out.size();
    if (escape)
        out.append('E');
    out.append('\'');
    long n = toUtf8(units, count, out.end(), true, escape);
    if (n < 0) {
        out.truncate(start);
        return Written::HasNul;
    }
    out.advance(size_t(n));
    out.append('\'');
    return Written::Done;
}

Written convertParameter(Parameter kind, const char* cell, RowBuffer& arena, const char** value)
{
    char* p;
    switch (kind) {
    case Parameter::BinaryFloat8: {
        if (cells::isNullNumber(cell)) {
            *value = nullptr;
            return Written::Done;
        }
        if (!(p = arena.alloc(8)))
            return Written::NoMemory;
        for (int i = 0; i < 8; ++i)
            p[i] = cell[7 - i];
        *value = p;
        return Written::Done;
    }
    case Parameter::NumberText: {
        if (cells::isNullNumber(cell)) {
            *value = nullptr;
            return Written::Done;
        }
        char text[34];
        int n = formatNumber(cells::numberOf(cell), text);
        if (!(p = arena.alloc(size_t(n) + 1)))
            return Written::NoMemory;
        std::memcpy(p, text, size_t(n));
        p[n] = 0;
        *value = p;
        return Written::Done;
    }
    case Parameter::IntegerText: {
        if (cells::isNullInteger(cell)) {
            *value = nullptr;
            return Written::Done;
        }
        if (!(p = arena.alloc(12)))
            return Written::NoMemory;
        p[formatInteger(cells::integerOf(cell), p)] = 0;
        *value = p;
        return Written::Done;
    }
    case Parameter::Text:
        break;
    }
    const char* units;
    uint32_t count;
    if (!cells::textOf(cell, &units, &count)) {
        *value = nullptr;
        return Written::Done;
    }
    if (!(p = arena.alloc(size_t(count) * 3 + 1)))
        return Written::NoMemory;
    long n = toUtf8(units, count, p, false, false);
    if (n < 0)
        return Written::HasNul;
    p[n] = 0;
    *value = p;
    return Written::Done;
}

} // namespace pgwriter
