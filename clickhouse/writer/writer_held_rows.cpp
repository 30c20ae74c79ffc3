#include "writer_held_rows.h"

#include "host/one_row.h"

#include <cstring>

namespace {

// Bytes of the cell at p; the fixed sizes are known without a look.
inline size_t sizeOf(cells::Kind kind, const char* p)
{
    return cells::cellSize(kind, p);
}

// Points cells at the cells of the row whose first cell is at p; returns
// the end of the row.
inline char* readCells(const cells::Kind* kinds, int n, char* p, char** cellArray)
{
    for (int i = 0; i < n; ++i) {
        cellArray[i] = p;
        p += sizeOf(kinds[i], p);
    }
    return p;
}

// Copies the cells to p while they fit before end; returns the end of the
// copy, or null when the row does not fit.
inline char* copyCells(const cells::Kind* kinds, int n, const char* const* cellArray, char* p, const char* end)
{
    for (int i = 0; i < n; ++i) {
        const char* cell = cellArray[i];
        // Fixed sizes copy without a call.
        switch (kinds[i]) {
        case cells::Kind::Number:
            if (end - p < 8)
                return nullptr;
            std::memcpy(p, cell, 8);
            p += 8;
            break;
        case cells::Kind::Integer:
            if (end - p < 4)
                return nullptr;
            std::memcpy(p, cell, 4);
            p += 4;
            break;
        case cells::Kind::Text: {
            const size_t s = sizeOf(cells::Kind::Text, cell);
            if (size_t(end - p) < s)
                return nullptr;
            std::memcpy(p, cell, s);
            p += s;
            break;
        }
        }
    }
    return p;
}

} // namespace

void HeldRowShape::init(const OneRow* row)
{
    kinds.resize(row->sz());
    for (int i = 0; i < row->sz(); ++i)
        kinds[i] = cells::kindOfMeta(row->getMetaType(i).type);
}

bool HeldRows::add(const HeldRowShape& shape, const char* const* cellArray, int status)
{
    if (spent)
        clear();
    const cells::Kind* kinds = shape.kindsData();
    const int n = shape.columnCount();
    char* rowEnd = nullptr;
    if (last && last->used < last->size) {
        char* p = last->data() + last->used;
        *p = static_cast<char>(status);
        rowEnd = copyCells(kinds, n, cellArray, p + 1, last->data() + last->size);
    }
    if (!rowEnd) {
        // The block is full: the row starts the next one.
        size_t size = 1;
        for (int i = 0; i < n; ++i)
            size += sizeOf(kinds[i], cellArray[i]);
        HeldBlocks::Block* b = blocks.take(size);
        if (!b)
            return false;
        if (last) {
            last->next = b;
        } else {
            first = b;
            cursor = b;
            cursorAt = 0;
        }
        last = b;
        char* p = b->data();
        *p = static_cast<char>(status);
        rowEnd = copyCells(kinds, n, cellArray, p + 1, p + b->size);
    }
    const size_t size = size_t(rowEnd - (last->data() + last->used));
    last->used += size;
    ++rows;
    used += size;
    return true;
}

void HeldRows::setPendingStatus(const HeldRowShape& shape, int status)
{
    QVector<char*> scratch(shape.columnCount());
    for (HeldBlocks::Block* b = first; b; b = b->next) {
        char* p = b->data();
        char* const end = p + b->used;
        while (p < end) {
            if (static_cast<signed char>(*p) < 0)
                *p = static_cast<char>(status);
            p = readCells(shape.kindsData(), shape.columnCount(), p + 1, scratch.data());
        }
    }
}

bool HeldRows::next(const HeldRowShape& shape, char** cellArray, int* status)
{
    while (cursor && cursorAt == cursor->used) {
        cursor = cursor->next;
        cursorAt = 0;
    }
    if (!cursor)
        return false;
    char* p = cursor->data() + cursorAt;
    const int own = static_cast<signed char>(*p);
    p = readCells(shape.kindsData(), shape.columnCount(), p + 1, cellArray);
    cursorAt = size_t(p - cursor->data());
    *status = own >= 0 ? own : batchStatus;
    return true;
}

bool HeldRows::atEnd() const
{
    return !cursor || (cursorAt == cursor->used && !cursor->next);
}

void HeldRows::clear()
{
    blocks.give(first);
    first = last = cursor = nullptr;
    cursorAt = 0;
    rows = 0;
    used = 0;
    batchStatus = 0;
    firstInput = lastInput = 0;
    spent = false;
}
