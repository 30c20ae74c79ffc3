// Held rows: a row is its own status in one byte (negative: the block's),
// the bytes of its cells in four, then the cells as BufferWriter writes them.
// Rows never straddle chunks.
#include "held_rows.h"

#include "host/buffer_writer.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kHead = 5;

inline size_t cellBytes(const char* row)
{
    uint32_t n;
    std::memcpy(&n, row + 1, 4);
    return n;
}

inline int ownStatus(const char* row)
{
    return static_cast<signed char>(row[0]);
}

// Calls f(row) for each row from first on, in order.
template <typename F>
void eachRow(HeldRowPool::Chunk* first, F f)
{
    for (HeldRowPool::Chunk* c = first; c; c = c->next) {
        char* p = c->data();
        char* const end = p + c->used;
        for (; p < end; p += kHead + cellBytes(p))
            f(p);
    }
}

} // namespace

bool HeldRows::add(const BufferWriter& shape, const char* const* cells, int status)
{
    if (spent)
        clear();
    const size_t size = shape.memRowSize(cells);
    if (size > UINT32_MAX)
        return false;
    const size_t need = kHead + size;
    if (!last || last->size - last->used < need) {
        HeldRowPool::Chunk* c = pool.take(need);
        if (!c)
            return false;
        if (last) {
            last->next = c;
        } else {
            first = c;
            cursor = c;
            cursorAt = 0;
        }
        last = c;
    }
    char* p = last->data() + last->used;
    p[0] = static_cast<char>(status);
    const uint32_t n = uint32_t(size);
    std::memcpy(p + 1, &n, 4);
    shape.writeInBufferDefault(p + kHead, cells);
    newest = p;
    last->used += need;
    used += need;
    ++rows;
    return true;
}

void HeldRows::setLastStatus(int status)
{
    newest[0] = static_cast<char>(status);
}

bool HeldRows::next(const BufferWriter& shape, char** cells, int* status)
{
    while (cursor && cursorAt == cursor->used) {
        cursor = cursor->next;
        cursorAt = 0;
    }
    if (!cursor)
        return false;
    const char* row = cursor->data() + cursorAt;
    const int own = ownStatus(row);
    shape.readFromBuffer(const_cast<char*>(row) + kHead, cells);
    cursorAt += kHead + cellBytes(row);
    *status = own >= 0 ? own : blockStatus;
    return true;
}

bool HeldRows::atEnd() const
{
    return !cursor || (cursorAt == cursor->used && !cursor->next);
}

void HeldRows::rewind()
{
    cursor = first;
    cursorAt = 0;
}

void HeldRows::pending(std::vector<Pending>* out) const
{
    out->clear();
    qint64 number = firstRow;
    eachRow(first, [&](char* row) {
        if (ownStatus(row) < 0)
            out->push_back(Pending{row, number});
        ++number;
    });
}

void HeldRows::assignStatuses(const int* statuses, int count)
{
    int k = 0;
    eachRow(first, [&](char* row) {
        if (k < count && ownStatus(row) < 0)
            row[0] = static_cast<char>(statuses[k++]);
    });
}

void HeldRows::setPendingStatus(int status)
{
    eachRow(first, [&](char* row) {
        if (ownStatus(row) < 0)
            row[0] = static_cast<char>(status);
    });
}

void HeldRows::cellsOf(const BufferWriter& shape, const char* row, char** cells)
{
    shape.readFromBuffer(const_cast<char*>(row) + kHead, cells);
}

void HeldRows::setStatus(char* row, int status)
{
    row[0] = static_cast<char>(status);
}

void HeldRows::clear()
{
    pool.give(first);
    first = last = cursor = nullptr;
    newest = nullptr;
    cursorAt = 0;
    rows = 0;
    used = 0;
    blockStatus = 0;
    firstRow = lastRow = 0;
    spent = false;
}
