#include "bind_area.h"

#include "common/number_text.h"
#include "host/cell_header.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// ASCII text as UTF-16 into dest; returns the code units written.
uint32_t asciiToUnits(char* dest, const char* text, int n)
{
    for (int i = 0; i < n; ++i) {
        const char16_t u = char16_t(static_cast<unsigned char>(text[i]));
        std::memcpy(dest + 2 * i, &u, 2);
    }
    return uint32_t(n);
}

} // namespace

bool BindArea::allocate(const WriterPlan& plan, uint32_t rows)
{
    release();
    columnCount = int(plan.columns.size());
    rowCount = rows;
    size_t total = 0;
    for (const BoundColumn& c : plan.columns) {
        slotSizes.push_back(c.slot);
        // Rounding up to a multiple of 8 keeps the start of each column aligned for doubles: 3
        // rows of 22 bytes take 66, rounded to 72. The loop below that hands out the addresses
        // must round the same way, or columns would overlap.
        total += (size_t(c.slot) * rows + 7) & ~size_t(7);
    }
    valueMemory.reset(new (std::nothrow) char[total ? total : 1]);
    if (!valueMemory) {
        release();
        return false;
    }
    std::memset(valueMemory.get(), 0, total);
    char* at = valueMemory.get();
    for (const BoundColumn& c : plan.columns) {
        values.push_back(at);
        at += (size_t(c.slot) * rows + 7) & ~size_t(7);
    }
    try {
        lengths.assign(size_t(rows) * size_t(columnCount), 0);
        indicators.assign(size_t(rows) * size_t(columnCount), 0);
    } catch (const std::bad_alloc&) {
        release();
        return false;
    }
    // Fixed-size kinds always send their whole slot.
    for (int i = 0; i < columnCount; ++i) {
        const BindKind k = plan.columns[size_t(i)].kind;
        if (k == BindKind::Double || k == BindKind::Integer)
            for (uint32_t r = 0; r < rows; ++r)
                *length(i, r) = slotSizes[size_t(i)];
    }
    return true;
}

void BindArea::release()
{
    values.clear();
    slotSizes.clear();
    valueMemory.reset();
    lengths.clear();
    indicators.clear();
    // clear() alone keeps the capacity, which grew with rows times columns.
    lengths.shrink_to_fit();
    indicators.shrink_to_fit();
    rowCount = 0;
    columnCount = 0;
}

uint8_t BindArea::convert(int column, BindKind kind, bool isKey, const char* cell, uint32_t row, Truncation* cut)
{
    char* dest = value(column, row);
    oci::ub4* len = length(column, row);
    oci::sb2* ind = indicator(column, row);
    const uint32_t slotBytes = slotSizes[size_t(column)];
    cut->happened = false;

    bool isNull = false;
    switch (kind) {
    case BindKind::Double:
        if (cells::isNullNumber(cell))
            isNull = true;
        else
            std::memcpy(dest, cell, 8);
        break;
    case BindKind::Integer:
        if (cells::isNullInteger(cell))
            isNull = true;
        else
            std::memcpy(dest, cell, 4);
        break;
    case BindKind::NumberText:
    case BindKind::IntegerText: {
        const bool number = kind == BindKind::NumberText;
        if (number ? cells::isNullNumber(cell) : cells::isNullInteger(cell)) {
            isNull = true;
            break;
        }
        // The shortest text that reads back to the same double, whatever the
        // process's locale, so the table stores what came in.
        char text[numbertext::kMaxNumberText];
        const int n = int((number ? numbertext::formatNumber(cells::numberOf(cell), text)
                                  : numbertext::formatInteger(cells::integerOf(cell), text))
                          - text);
        // Slots of these kinds hold at least 24 or 11 characters, the most
        // either text takes.
        const int fit = std::min<int>(n, int(slotBytes / 2));
        *len = asciiToUnits(dest, text, fit) * 2;
        break;
    }
    case BindKind::Text:
    case BindKind::TextForNumber: {
        const char* units;
        uint32_t count;
        if (!cells::textOf(cell, &units, &count) || count == 0) {
            // Oracle keeps an empty text as NULL.
            isNull = true;
            break;
        }
        uint32_t bytes = count * 2;
        if (bytes > slotBytes && kind == BindKind::TextForNumber) {
            cut->happened = true;
            cut->bytes = bytes;
            *len = asciiToUnits(dest, "x", 1) * 2;
            *ind = 0;
            return RowError;
        }
        if (bytes > slotBytes) {
            cut->happened = true;
            cut->bytes = bytes;
            uint32_t keep = slotBytes / 2;
            // Never cut a surrogate pair in two.
            if (keep > 0) {
                char16_t last;
                std::memcpy(&last, units + 2 * (keep - 1), 2);
                if (last >= 0xD800 && last <= 0xDBFF)
                    --keep;
            }
            bytes = keep * 2;
        }
        std::memcpy(dest, units, bytes);
        *len = bytes;
        break;
    }
    }
    if (isNull) {
        *ind = -1;
        if (kind != BindKind::Double && kind != BindKind::Integer)
            *len = 0;
        return isKey ? RowNullKey : RowOk;
    }
    *ind = 0;
    return cut->happened ? RowTooLong : RowOk;
}
