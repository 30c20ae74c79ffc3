/*
 * Turns one cell at a time into bytes: a SQL literal, a CSV field or a parameter of a prepared
 * statement. The three routes share the number, integer and UTF-8 formatters, which write to raw
 * memory without checking its end, so the worst case has to be reserved before they run and only
 * the bytes used are claimed afterwards. NULL is tested before a cell's value is read. A NUL
 * character in a text stops the conversion, and the value is then reported as HasNul instead of
 * being cut short.
 */
#include "writer_values.h"

#include "common/number_text.h"
#include "host/cell_header.h"
#include "host/row_buffer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace pgwriter {

// A kind that is neither Number nor Integer ends up as text, the fallback after the switch.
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

// The largest value, 4294967295, has ten digits, so the conversion cannot run out of room. No
// terminating zero is written; convertParameter adds its own.
int formatInteger(uint32_t value, char* out)
{
    return int(std::to_chars(out, out + 10, value).ptr - out);
}

// Writes no terminating zero: callers use the returned length. The special values must be handled
// first, because the whole-number path below could not cast them.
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
        // The cast is exact, since the magnitude is below 10^15. Negative zero was kept out above
        // because an integer would lose its sign.
        long long whole = (long long)value;
        int n = 0;
        // Negating in unsigned arithmetic cannot overflow; -42 gives the magnitude 42.
        unsigned long long magnitude = whole < 0 ? 0ull - (unsigned long long)whole : (unsigned long long)whole;
        if (whole < 0)
            out[n++] = '-';
        // Digits come out lowest first: 120 is collected as 0, 2, 1 and then copied backwards. The
        // do loop runs at least once, so 0 still prints one digit.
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

// A 1 in each lane. Multiplying by a code unit copies it to all four lanes: 0x27 becomes
// 0x0027002700270027.
constexpr uint64_t kLanes = 0x0001000100010001ull;
// The top bit of each lane, where the zero test in plainAsciiLanes shows its result.
constexpr uint64_t kLaneTops = 0x8000800080008000ull;

// Four code units (one in each 16-bit lane) that are plain ASCII: below 0x80,
// not NUL, and neither a quote nor a backslash where those are doubled.
inline bool plainAsciiLanes(uint64_t four, bool quote, bool backslash)
{
    // The mask covers bits 7 to 15 of each lane, so a unit of 0x80 or more fails here. The test
    // below relies on this: what is left is small enough that only a borrow can set a lane's top
    // bit.
    if (four & 0xFF80FF80FF80FF80ull)
        return false;
    auto holds = [four](uint64_t unit) {
        // The XOR makes a lane zero where it equals unit, and subtracting 1 from a zero lane sets
        // its top bit. The borrow may also mark the lane above, but only when a real match lies
        // below it, so the yes or no stays right.
        const uint64_t x = four ^ (unit * kLanes);
        return ((x - kLanes) & ~x & kLaneTops) != 0;
    };
    return !holds(0) && !(quote && holds('\'')) && !(backslash && holds('\\'));
}

// The low bytes of the four lanes as four bytes at o.
inline void packLanes(uint64_t four, char* o)
{
    // Folds neighbouring lanes together. For the units 41 42 43 44 (hex) the low 16 bits become
    // 0x4241 and bits 32 to 47 become 0x4443; joined and stored on a little-endian machine they
    // read ABCD.
    const uint64_t paired = four | (four >> 8);
    const uint32_t bytes = uint32_t(paired & 0xFFFF) | uint32_t((paired >> 32) & 0xFFFF) << 16;
    std::memcpy(o, &bytes, 4);
}

} // namespace

// Alternates between blocks of plain ASCII and single units: a unit the blocks cannot take goes
// through the slow path once, then the blocks are tried again. At -1 some bytes may already lie in
// out, so the caller must discard them.
long toUtf8(const char* units, uint32_t count, char* out, bool quote, bool backslash)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(units);
    char* o = out;
    for (uint32_t i = 0; i < count; ++i) {
        // Runs of plain ASCII eight, then four units at a time.
        while (i + 8 <= count) {
            uint64_t four[2];
            // Copied rather than read through a pointer, because units may be unaligned.
            std::memcpy(four, p + 2 * i, 16);
            if (!plainAsciiLanes(four[0], quote, backslash) || !plainAsciiLanes(four[1], quote, backslash))
                break;
            packLanes(four[0], o);
            packLanes(four[1], o + 4);
            o += 8;
            i += 8;
        }
        // Saves the clean half of a block of eight that failed: with an apostrophe at the sixth
        // unit, the first four still go at once.
        while (i + 4 <= count) {
            uint64_t four;
            std::memcpy(&four, p + 2 * i, 8);
            if (!plainAsciiLanes(four, quote, backslash))
                break;
            packLanes(four, o);
            o += 4;
            i += 4;
        }
        // The block loops may have used up the input; without this check the next read would pass
        // its end.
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
            // Reading the next unit is allowed only because the branch checked i + 1 < count. If
            // it is no low surrogate, it stays unread here and is converted on its own in the next
            // round.
            uint32_t low = uint32_t(p[2 * i + 2]) | uint32_t(p[2 * i + 3]) << 8;
            if (low >= 0xDC00 && low < 0xE000) {
                // For D83D DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98
                // 80.
                uint32_t c = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                *o++ = char(0xF0 | (c >> 18));
                *o++ = char(0x80 | ((c >> 12) & 0x3F));
                *o++ = char(0x80 | ((c >> 6) & 0x3F));
                *o++ = char(0x80 | (c & 0x3F));
                // Skips the low surrogate; the loop's own step skips the high one.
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

// Both bytes are compared: the unit 0x015C also has the low byte 0x5C but is no backslash.
bool holdsBackslash(const char* units, uint32_t count)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(units);
    for (uint32_t i = 0; i < count; ++i)
        if (p[2 * i] == '\\' && p[2 * i + 1] == 0)
            return true;
    return false;
}

Written appendNull(TextBuffer& out, int blockRows, int rowsInBlock)
{
    if (!out.reserve(4, blockRows, rowsInBlock))
        return Written::NoMemory;
    out.append("null", 4);
    return Written::Done;
}

} // namespace

// An upper bound found without reading the characters: a text of 5 units gives 17. Number and
// integer cells get their fixed maximum even when NULL.
size_t csvFieldBound(Renderer kind, const char* cell)
{
    switch (kind) {
    case Renderer::Number:
        return numbertext::kMaxNumberText;
    case Renderer::Integer:
        return 10;
    case Renderer::Text:
        break;
    }
    const char* units;
    uint32_t count;
    // Three bytes a unit at most (a doubled apostrophe takes two), and the quotes.
    return cells::textOf(cell, &units, &count) ? size_t(count) * 3 + 2 : 0;
}

// NULL returns out unchanged, while an empty text still writes its two quotes, which keeps the two
// apart.
char* writeCsvField(Renderer kind, const char* cell, char* out)
{
    switch (kind) {
    case Renderer::Number:
        return cells::isNullNumber(cell) ? out : out + formatNumber(cells::numberOf(cell), out);
    case Renderer::Integer:
        return cells::isNullInteger(cell) ? out : out + formatInteger(cells::integerOf(cell), out);
    case Renderer::Text:
        break;
    }
    const char* units;
    uint32_t count;
    if (!cells::textOf(cell, &units, &count))
        return out;
    *out = '\'';
    // At a NUL the opening quote and part of the text are already in memory, but renderValue has
    // not advanced its buffer, so they do not count.
    long n = toUtf8(units, count, out + 1, true, false);
    if (n < 0)
        return nullptr;
    out += 1 + n;
    *out = '\'';
    return out + 1;
}

Written renderValue(TextBuffer& out, Renderer kind, const char* cell, TextForm form, int blockRows, int rowsInBlock)
{
    if (form == TextForm::Csv) {
        if (!out.reserve(csvFieldBound(kind, cell), blockRows, rowsInBlock))
            return Written::NoMemory;
        char* end = writeCsvField(kind, cell, out.end());
        if (!end)
            return Written::HasNul;
        out.advance(size_t(end - out.end()));
        return Written::Done;
    }
    switch (kind) {
    case Renderer::Number: {
        if (cells::isNullNumber(cell))
            return appendNull(out, blockRows, rowsInBlock);
        // 32 bytes for formatNumber and two for the quotes around a special value.
        if (!out.reserve(34, blockRows, rowsInBlock))
            return Written::NoMemory;
        double value = cells::numberOf(cell);
        // In SQL text the special values are string literals ('NaN').
        bool special = !std::isfinite(value);
        if (special)
            out.append('\'');
        out.advance(size_t(formatNumber(value, out.end())));
        if (special)
            out.append('\'');
        return Written::Done;
    }
    case Renderer::Integer:
        if (cells::isNullInteger(cell))
            return appendNull(out, blockRows, rowsInBlock);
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
        return appendNull(out, blockRows, rowsInBlock);
    // A server that reads backslashes in '' literals gets E'' with doubled
    // backslashes, so a value can never end its literal early.
    bool escape = form == TextForm::SqlBackslash && holdsBackslash(units, count);
    // Three bytes a unit, plus the E and the two quotes: 4 units reserve 15.
    if (!out.reserve(size_t(count) * 3 + 3, blockRows, rowsInBlock))
        return Written::NoMemory;
    // Kept because the E and the opening quote are appended before a NUL can be found; truncating
    // to here removes them.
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

// On HasNul and NoMemory *value is left as it was, so the caller must look at the result first.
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
        // Reverses the cell's byte order: 1.0, held as 00 00 00 00 00 00 F0 3F, goes out as 3F F0
        // followed by six zero bytes.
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
        // Formatted on the stack first, so the arena gives only what the text needs: 42 takes 3
        // bytes with its zero.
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
        // The returned length is also the index of the terminating zero.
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
    // Nothing is doubled, since a parameter travels apart from the statement text and is not
    // parsed as a literal.
    long n = toUtf8(units, count, p, false, false);
    if (n < 0)
        return Written::HasNul;
    p[n] = 0;
    *value = p;
    return Written::Done;
}

} // namespace pgwriter
