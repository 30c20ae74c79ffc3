// Held rows: a row is its own status in one byte (negative: the block's),
// then its cells as BufferWriter writes them. Rows never straddle chunks.
#include "held_rows.h"

#include "host/buffer_writer.h"

namespace {

constexpr size_t kHead = 1;

inline int ownStatus(const char* row)
{
    return static_cast<signed char>(row[0]);
}

} // namespace

// scratch takes each row's cells on the way.
template <typename F>
void HeldRows::eachRow(const BufferWriter& shape, F f) const
{
    scratch.resize(size_t(shape.columnCount()));
    for (HeldRowPool::Chunk* c = first; c; c = c->next) {
        char* p = c->data();
        char* const end = p + c->used;
        while (p < end) {
            char* row = p;
            p = shape.readFromBuffer(row + kHead, scratch.data());
            f(row);
        }
    }
}

bool HeldRows::add(const BufferWriter& shape, const char* const* cells, int status)
{
    if (spent)
        clear();
    const size_t need = kHead + shape.memRowSize(cells);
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
    char* row = cursor->data() + cursorAt;
    const int own = ownStatus(row);
    cursorAt = size_t(shape.readFromBuffer(row + kHead, cells) - cursor->data());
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

void HeldRows::pending(const BufferWriter& shape, std::vector<Pending>* out) const
{
    out->clear();
    qint64 number = firstRow;
    eachRow(shape, [&](char* row) {
        if (ownStatus(row) < 0)
            out->push_back(Pending{row, number});
        ++number;
    });
}

void HeldRows::assignStatuses(const BufferWriter& shape, const int* statuses, int count)
{
    int k = 0;
    eachRow(shape, [&](char* row) {
        if (k < count && ownStatus(row) < 0)
            row[0] = static_cast<char>(statuses[k++]);
    });
}

void HeldRows::setPendingStatus(const BufferWriter& shape, int status)
{
    eachRow(shape, [&](char* row) {
        if (ownStatus(row) < 0)
            row[0] = static_cast<char>(status);
    });
}

void HeldRows::setEveryStatus(const BufferWriter& shape, int status)
{
    eachRow(shape, [&](char* row) { row[0] = static_cast<char>(status); });
    blockStatus = status;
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
