// The batches of copied result rows between the reading and the decoding
// thread.
#include "row_batches.h"

#include "postgres/libpq_engine.h"

#include <algorithm>
#include <new>

namespace {

// A row of a libpq result.
struct ResultRow {
    const PGresult* piece;
    int row;
    bool isNull(int c) const { return pq.PQgetisnull(piece, row, c) != 0; }
    int length(int c) const { return pq.PQgetlength(piece, row, c); }
    const char* value(int c) const { return pq.PQgetvalue(piece, row, c); }
};

// A row given as its values.
struct ValuesRow {
    const char* const* values;
    const int* lengths;
    bool isNull(int c) const { return values[c] == nullptr; }
    int length(int c) const { return lengths[c]; }
    const char* value(int c) const { return values[c]; }
};

} // namespace

int RowBatches::Batch::append(const PGresult* piece, int row, int columns)
{
    return appendRow(ResultRow{piece, row}, columns);
}

int RowBatches::Batch::append(const char* const* values, const int* lengths, int columns)
{
    return appendRow(ValuesRow{values, lengths}, columns);
}

template <typename Row>
int RowBatches::Batch::appendRow(const Row& source, int columns)
{
    size_t at = used;
    for (int c = 0; c < columns; ++c) {
        const bool isNull = source.isNull(c);
        const int32_t n = isNull ? -1 : source.length(c);
        const bool apart = n > kInline;
        const size_t need = 4 + (isNull ? 0 : apart ? sizeof(char*) : size_t(n) + 1);
        if (bytes.size() - at < need) {
            try {
                bytes.resize(std::max(at + need, bytes.size() * 2));
            } catch (const std::bad_alloc&) {
                return c;
            }
        }
        char* out = bytes.data() + at;
        std::memcpy(out, &n, 4);
        if (apart) {
            // A long value gets memory of its own: the batch never grows by
            // it, and running out of memory names this value.
            std::unique_ptr<char[]> copy(new (std::nothrow) char[size_t(n) + 1]);
            if (!copy)
                return c;
            std::memcpy(copy.get(), source.value(c), size_t(n));
            copy[size_t(n)] = 0;
            const char* p = copy.get();
            try {
                longValues.push_back(std::move(copy));
            } catch (const std::bad_alloc&) {
                return c;
            }
            std::memcpy(out + 4, &p, sizeof p);
        } else if (!isNull) {
            std::memcpy(out + 4, source.value(c), size_t(n));
            out[4 + n] = 0;
        }
        at += need;
    }
    used = at;
    ++rows;
    return -1;
}

RowBatches::RowBatches()
{
    for (Batch& b : batches) {
        b.bytes.resize(kBytes + 4096);
        free.push_back(&b);
    }
}

RowBatches::Batch* RowBatches::fill()
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return !free.empty() || dropped; });
    if (dropped)
        return nullptr;
    Batch* b = free.back();
    free.pop_back();
    lock.unlock();
    b->used = 0;
    b->rows = 0;
    // The long values go once they are decoded.
    b->longValues.clear();
    return b;
}

void RowBatches::send(Batch* batch)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        sent.push_back(batch);
    }
    changed.notify_all();
}

void RowBatches::finish()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
    }
    changed.notify_all();
}

void RowBatches::abandon()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        dropped = true;
    }
    changed.notify_all();
}

RowBatches::Batch* RowBatches::take()
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return !sent.empty() || ended || dropped; });
    if (dropped || sent.empty())
        return nullptr;
    Batch* b = sent.front();
    sent.pop_front();
    return b;
}

void RowBatches::giveBack(Batch* batch)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        free.push_back(batch);
    }
    changed.notify_all();
}
