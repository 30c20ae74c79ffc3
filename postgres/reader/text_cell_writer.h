// Building text cells in place in the RowBuffer: room for the largest header
// is left before the code units, and the header is written last, directly
// before them, once their count is known. A text too long for one cell, or one
// the RowBuffer has no memory for, leaves the mark of value_decoders.h in the
// slot, which the reader reports.
#pragma once

#include "value_decoders.h"

#include "common/cells.h"
#include "host/row_buffer.h"

#include <cstdint>

namespace pgdecode {

struct TextCell {
    char* units;   // where the code units go
    int maxHeader; // bytes left before units
};

// Room for at most maxUnits code units; units is null when maxUnits do not fit
// in one cell (then *slot is null) or when memory ran out (*slot is noRoom()).
inline TextCell reserveText(RowBuffer& buffer, char** slot, uint64_t maxUnits)
{
    if (!cells::textFits(maxUnits)) {
        *slot = nullptr;
        return TextCell{nullptr, 0};
    }
    const int h = cells::headerSize(uint32_t(maxUnits) + 1);
    char* p = buffer.alloc(h + size_t(maxUnits) * 2);
    *slot = p ? cells::nullText() : noRoom();
    return TextCell{p ? p + h : nullptr, h};
}

using cells::putUnit;
using cells::putCodePoint;

// Writes the header for the units written up to end; stores the cell.
inline void finishText(char** slot, const TextCell& cell, char* end)
{
    const size_t count = size_t(end - cell.units) / 2;
    // reserveText left room for the header of every count up to the reserved one.
    *slot = count == 0 ? cells::emptyText() : cells::textCellBefore(cell.units, count);
}

// A text cell of n ASCII characters.
inline void asciiCell(RowBuffer& buffer, char** slot, const char* text, int n)
{
    if (n <= 0) {
        *slot = cells::emptyText();
        return;
    }
    TextCell cell = reserveText(buffer, slot, uint32_t(n));
    if (!cell.units)
        return;
    char* out = cell.units;
    for (int i = 0; i < n; ++i)
        putUnit(out, static_cast<unsigned char>(text[i]));
    finishText(slot, cell, out);
}

} // namespace pgdecode
