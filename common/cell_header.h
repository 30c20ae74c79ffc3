// Byte format of row cells: the length header of text cells and the cell kinds.
// Header-only so that the host core and the plug-in read cells the same way
// without linking against each other.
#pragma once

#include <cstdint>
#include <cstring>

namespace cells {

enum class Kind { Text, Number, Integer };

constexpr int kNumberMeta = 70;
constexpr int kIntegerMeta = 75;

inline Kind kindOfMeta(int metaType)
{
    if (metaType == kNumberMeta)
        return Kind::Number;
    if (metaType == kIntegerMeta)
        return Kind::Integer;
    return Kind::Text;
}

// Largest header value: four 7-bit groups.
constexpr uint32_t kMaxHeaderValue = (1u << 28) - 1;
// Most code units one text cell holds (L = units + 1).
constexpr uint32_t kMaxTextUnits = kMaxHeaderValue - 1;

// Whether a text of this many code units fits in one cell. Every writer of
// text cells asks this before it writes a header: a larger count would wrap.
constexpr bool textFits(uint64_t units)
{
    return units <= kMaxTextUnits;
}

// Bytes a header for L takes (1 to 4).
inline int headerSize(uint32_t L)
{
    if (L < 127)
        return 1;
    uint32_t q1 = L / 128;
    if (q1 < 127)
        return 2;
    if (q1 / 128 < 127)
        return 3;
    return 4;
}

// Writes the header for L (L < 2^28) at p; returns the bytes written.
inline int writeHeader(unsigned char* p, uint32_t L)
{
    if (L < 127) {
        p[0] = static_cast<unsigned char>(128 + L);
        return 1;
    }
    uint32_t q1 = L / 128;
    if (q1 < 127) {
        p[0] = static_cast<unsigned char>(L % 128);
        p[1] = static_cast<unsigned char>(128 + q1);
        return 2;
    }
    uint32_t q2 = q1 / 128;
    if (q2 < 127) {
        p[0] = static_cast<unsigned char>(L % 128);
        p[1] = static_cast<unsigned char>(q1 % 128);
        p[2] = static_cast<unsigned char>(128 + q2);
        return 3;
    }
    p[0] = static_cast<unsigned char>(L % 128);
    p[1] = static_cast<unsigned char>(q1 % 128);
    p[2] = static_cast<unsigned char>(q2 % 128);
    p[3] = static_cast<unsigned char>(128 + q2 / 128);
    return 4;
}

inline int writeHeader(char* p, uint32_t L)
{
    return writeHeader(reinterpret_cast<unsigned char*>(p), L);
}

// Reads a header at p into *L; returns the bytes it takes. Accepts any header of
// the shape (also 0xFF for 127). A malformed header with no end byte within four
// bytes is read as its four bytes.
inline int readHeader(const unsigned char* p, uint32_t* L)
{
    uint32_t value = 0;
    uint32_t scale = 1;
    for (int i = 0; i < 4; ++i) {
        unsigned char b = p[i];
        if (b >= 128) {
            *L = value + (b - 128u) * scale;
            return i + 1;
        }
        value += b * scale;
        scale *= 128;
    }
    *L = value;
    return 4;
}

inline int readHeader(const char* p, uint32_t* L)
{
    return readHeader(reinterpret_cast<const unsigned char*>(p), L);
}

// A text cell's code units (unaligned) and their count; false for NULL.
inline bool textOf(const char* cell, const char** units, uint32_t* count)
{
    uint32_t L;
    int h = readHeader(cell, &L);
    if (L == 0)
        return false;
    *units = cell + h;
    *count = L - 1;
    return true;
}

// Bytes a cell of the given kind occupies.
inline size_t cellSize(Kind kind, const char* cell)
{
    if (kind == Kind::Number)
        return 8;
    if (kind == Kind::Integer)
        return 4;
    uint32_t L;
    int h = readHeader(cell, &L);
    return h + (L ? (L - 1) * 2u : 0u);
}

inline bool isNullNumber(const char* cell)
{
    uint64_t bits;
    std::memcpy(&bits, cell, 8);
    return bits == ~uint64_t(0);
}

inline bool isNullInteger(const char* cell)
{
    uint32_t bits;
    std::memcpy(&bits, cell, 4);
    return bits == ~uint32_t(0);
}

inline double numberOf(const char* cell)
{
    double d;
    std::memcpy(&d, cell, 8);
    return d;
}

inline uint32_t integerOf(const char* cell)
{
    uint32_t v;
    std::memcpy(&v, cell, 4);
    return v;
}

} // namespace cells
