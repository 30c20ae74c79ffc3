// Turning fetched values into row cells in place: text cells get their header
// written right before the fetched characters, dates and RAW values are
// written into per-column cells that are reused for every row.
#pragma once

#include "fetch_columns.h"

#include "host/text_cell.h"

#include <cstring>

namespace fetchcells {

using cells::unitAt;

inline bool isTrimmed(char16_t u)
{
    return u == u' ' || u == u'\t' || u == 0;
}

// The cell of a text value of bytes bytes at value. The bytes before value
// (at least 4) belong to the previous row's slot or the gap before the
// first one, so the header may go there.
inline char* textCell(char* value, uint32_t bytes, uint32_t valueSize, bool trim)
{
    uint32_t n = (bytes < valueSize ? bytes : valueSize) / 2;
    uint32_t begin = 0;
    if (trim) {
        while (n > 0 && isTrimmed(unitAt(value, n - 1)))
            --n;
        while (begin < n && isTrimmed(unitAt(value, begin)))
            ++begin;
    } else if (n > 0 && unitAt(value, n - 1) == 0) {
        // A terminator counted in the length is not part of the value.
        --n;
    }
    // A fetched value holds at most a column's width: it always fits in a cell.
    return cells::textCellBefore(value + 2 * size_t(begin), n - begin);
}

inline void putDigits(char* units, int at, int value)
{
    if (value < 0)
        value = -value;
    value %= 100;
    char* out = units + 2 * at;
    cells::putUnit(out, u'0' + value / 10);
    cells::putUnit(out, u'0' + value % 10);
}

// Writes the 7-byte Oracle date into the column's date cell.
inline char* dateCell(char* cell, const unsigned char* b, bool withTime)
{
    char* units = cell + 1;
    putDigits(units, 0, int(b[0]) - 100);
    putDigits(units, 2, int(b[1]) - 100);
    putDigits(units, 4, b[2]);
    putDigits(units, 6, b[3]);
    if (withTime) {
        putDigits(units, 9, int(b[4]) - 1);
        putDigits(units, 12, int(b[5]) - 1);
        putDigits(units, 15, int(b[6]) - 1);
    }
    return cell;
}

// Writes a RAW value of bytes bytes as hexadecimal text at *cursor, which
// moves on by 4 * bytes + 4.
inline char* rawCell(char** cursor, const unsigned char* value, uint32_t bytes)
{
    static const char16_t digits[] = u"0123456789ABCDEF";
    char* cell = *cursor;
    const int h = cells::writeHeader(cell, 2 * bytes + 1);
    char* out = cell + h;
    for (uint32_t i = 0; i < bytes; ++i) {
        cells::putUnit(out, digits[value[i] >> 4]);
        cells::putUnit(out, digits[value[i] & 15]);
    }
    *cursor += 4 * size_t(bytes) + 4;
    return cell;
}

} // namespace fetchcells
