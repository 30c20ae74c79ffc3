// The code units of text cells: reading and writing UTF-16LE units at any
// address, and building a cell around units already in place. Every writer of
// text cells goes through here, so the size bound is checked in one place.
#pragma once

#include "cell_header.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace cells {

// Code unit i of the units at p (unaligned).
inline uint16_t unitAt(const void* p, size_t i)
{
    const unsigned char* b = static_cast<const unsigned char*>(p) + 2 * i;
    return uint16_t(b[0] | (b[1] << 8));
}

// Writes one code unit at out (unaligned) and moves out past it.
template <typename Byte>
inline void putUnit(Byte*& out, uint32_t unit)
{
    static_assert(sizeof(Byte) == 1, "units are written byte by byte");
    out[0] = Byte(unit & 0xFF);
    out[1] = Byte((unit >> 8) & 0xFF);
    out += 2;
}

// Writes a code point as one unit or, above U+FFFF, a surrogate pair.
template <typename Byte>
inline void putCodePoint(Byte*& out, uint32_t cp)
{
    if (cp < 0x10000) {
        putUnit(out, cp);
        return;
    }
    cp -= 0x10000;
    putUnit(out, 0xD800 + (cp >> 10));
    putUnit(out, 0xDC00 | (cp & 0x3FF));
}

// Bytes a text cell of count code units takes.
inline size_t textCellSize(uint32_t count)
{
    return size_t(headerSize(count + 1)) + size_t(count) * 2;
}

// Makes a text cell of the count units already at units by writing its header
// into the bytes right before them (headerSize(count + 1) of them, at most 4,
// must be free). Returns the cell, or null with nothing written when count
// units do not fit in one cell.
template <typename Byte>
inline Byte* textCellBefore(Byte* units, uint64_t count)
{
    static_assert(sizeof(Byte) == 1, "a cell is addressed by its bytes");
    if (!textFits(count))
        return nullptr;
    const uint32_t L = uint32_t(count) + 1;
    Byte* cell = units - headerSize(L);
    writeHeader(reinterpret_cast<unsigned char*>(cell), L);
    return cell;
}

// Builds a text cell of count code units copied from units at dest
// (textCellSize(count) bytes); returns dest, or null with nothing written when
// the text does not fit in one cell.
inline char* writeTextCell(char* dest, const void* units, uint64_t count)
{
    if (!textFits(count))
        return nullptr;
    const int h = writeHeader(dest, uint32_t(count) + 1);
    std::memcpy(dest + h, units, size_t(count) * 2);
    return dest;
}

} // namespace cells
