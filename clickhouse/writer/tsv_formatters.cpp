#include "tsv_formatters.h"

#include "common/number_text.h"
#include "host/cell_header.h"
#include "host/text_cell.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace {

// Room the number formatters ask for, NULL included.
constexpr long kNullNumberRoom = 10;
constexpr long kNumberRoom = long(numbertext::kMaxFiniteNumberText);
constexpr long kIntegerRoom = 11;

inline long room(const char* pos, const char* end)
{
    return static_cast<long>(end - pos);
}

inline void writeNull(char*& pos)
{
    pos[0] = '\\';
    pos[1] = 'N';
    pos += 2;
}

using cells::unitAt;

// Bytes the units take escaped and in UTF-8.
size_t escapedSize(const unsigned char* p, uint32_t n)
{
    size_t size = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t u = unitAt(p, i);
        if (u < 0x80)
            size += (u == '\t' || u == '\n' || u == '\r' || u == '\\') ? 2 : 1;
        else if (u < 0x800)
            size += 2;
        else if (u >= 0xD800 && u < 0xDC00 && i + 1 < n && unitAt(p, i + 1) >= 0xDC00 &&
                 unitAt(p, i + 1) < 0xE000) {
            size += 4;
            ++i;
        } else
            size += 3;
    }
    return size;
}

// Four units at once while they are ASCII that needs no escape (no control
// character, no backslash): the common case of a text.
inline bool plainAscii4(uint64_t x)
{
    constexpr uint64_t ones = 0x0001000100010001ull;
    constexpr uint64_t highs = 0x8000800080008000ull;
    if (x & 0xFF80FF80FF80FF80ull)
        return false;
    const uint64_t control = (x - ones * 0x20) & ~x & highs;
    const uint64_t b = x ^ (ones * '\\');
    const uint64_t backslash = (b - ones) & ~b & highs;
    return (control | backslash) == 0;
}

// Writes unit i (and its low surrogate, if paired), escaped or as it
// stands; returns the next index.
template <bool kEscape>
inline uint32_t writeUnit(const unsigned char* p, uint32_t n, uint32_t i, char*& out)
{
    const uint32_t u = unitAt(p, i);
    if (u < 0x80 && !kEscape) {
        *out++ = static_cast<char>(u);
    } else if (u < 0x80) {
        switch (u) {
        case '\t':
            *out++ = '\\';
            *out++ = 't';
            break;
        case '\n':
            *out++ = '\\';
            *out++ = 'n';
            break;
        case '\r':
            *out++ = '\\';
            *out++ = 'r';
            break;
        case '\\':
            *out++ = '\\';
            *out++ = '\\';
            break;
        default:
            *out++ = static_cast<char>(u);
        }
    } else if (u < 0x800) {
        *out++ = static_cast<char>(0xC0 | (u >> 6));
        *out++ = static_cast<char>(0x80 | (u & 0x3F));
    } else {
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < n) {
            const uint32_t low = unitAt(p, i + 1);
            if (low >= 0xDC00 && low < 0xE000) {
                const uint32_t cp = ((u - 0xD800) << 10) + (low - 0xDC00) + 0x10000;
                *out++ = static_cast<char>(0xF0 | (cp >> 18));
                *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                *out++ = static_cast<char>(0x80 | (cp & 0x3F));
                return i + 2;
            }
        }
        *out++ = static_cast<char>(0xE0 | (u >> 12));
        *out++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (u & 0x3F));
    }
    return i + 1;
}

char* writeEscaped(const unsigned char* p, uint32_t n, char* out)
{
    uint32_t i = 0;
    while (i < n) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        if (i + 4 <= n) {
            uint64_t x;
            std::memcpy(&x, p + 2 * i, 8);
            if (plainAscii4(x)) {
                out[0] = static_cast<char>(x);
                out[1] = static_cast<char>(x >> 16);
                out[2] = static_cast<char>(x >> 32);
                out[3] = static_cast<char>(x >> 48);
                out += 4;
                i += 4;
                continue;
            }
        }
#endif
        i = writeUnit<true>(p, n, i, out);
    }
    return out;
}

} // namespace

bool writeNumberField(const char* cell, char*& pos, char* end)
{
    if (cells::isNullNumber(cell)) {
        if (room(pos, end) < kNullNumberRoom)
            return false;
        writeNull(pos);
        return true;
    }
    if (room(pos, end) < kNumberRoom)
        return false;
    // The shortest text that reads back to the same double, so the server
    // stores what came in ("nan", "inf", "-inf" for the specials).
    pos = numbertext::formatNumber(cells::numberOf(cell), pos);
    return true;
}

bool writeIntegerField(const char* cell, char*& pos, char* end)
{
    if (cells::isNullInteger(cell)) {
        if (room(pos, end) < kNullNumberRoom)
            return false;
        writeNull(pos);
        return true;
    }
    if (room(pos, end) < kIntegerRoom)
        return false;
    pos = std::to_chars(pos, end, cells::integerOf(cell)).ptr;
    return true;
}

namespace {

// A text cell, escaped or as it stands (three bytes per unit at most, as a
// surrogate pair takes four).
template <bool kEscape>
[[nodiscard]] bool putTextField(const char* cell, char*& pos, char* end)
{
    const char* units;
    uint32_t n;
    if (!cells::textOf(cell, &units, &n)) {
        if (room(pos, end) < 2)
            return false;
        writeNull(pos);
        return true;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(units);
    // Most values fit at once: no count is needed when even the longest form fits.
    if (static_cast<size_t>(room(pos, end)) < size_t(n) * 3 + 4 &&
        (!kEscape || static_cast<size_t>(room(pos, end)) < escapedSize(p, n) + 4))
        return false;
    if (kEscape) {
        pos = writeEscaped(p, n, pos);
        return true;
    }
    for (uint32_t i = 0; i < n;)
        i = writeUnit<false>(p, n, i, pos);
    return true;
}

} // namespace

bool writeTextField(const char* cell, char*& pos, char* end)
{
    return putTextField<true>(cell, pos, end);
}

bool writeCompositeField(const char* cell, char*& pos, char* end)
{
    return putTextField<false>(cell, pos, end);
}

TsvFieldWriter fieldWriterForMeta(int metaType)
{
    switch (cells::kindOfMeta(metaType)) {
    case cells::Kind::Number:
        return writeNumberField;
    case cells::Kind::Integer:
        return writeIntegerField;
    case cells::Kind::Text:
        break;
    }
    return writeTextField;
}
