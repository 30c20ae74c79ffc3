// The rows a writer holds until their status is known: each row's cells
// copied by the host's BufferWriter, in input order, into chunks of a pool,
// with a status of its own or the block's; read back in place and passed on.
// Functions returning bool return true when they worked.
#pragma once

#include "held_row_pool.h"

#include <QtGlobal>

#include <cstddef>
#include <vector>

class BufferWriter;

class HeldRows {
public:
    // The own status of a row that takes the block's.
    static constexpr int kNoStatus = -1;

    explicit HeldRows(HeldRowPool& pool) : pool(pool) {}
    ~HeldRows() { clear(); }
    HeldRows(const HeldRows&) = delete;
    HeldRows& operator=(const HeldRows&) = delete;

    // Copies the row's cells with a status of its own (0 to 127) or none; a
    // spent store is emptied first. False when memory is exhausted. shape, in
    // every call: the writer's BufferWriter, set up with its first input row.
    // No allocation per row: rows go into the pool's chunks.
    [[nodiscard]] bool add(const BufferWriter& shape, const char* const* cells, int status = kNoStatus);
    // Gives the row added last (there is one) a status of its own.
    void setLastStatus(int status);
    int count() const { return rows; }
    // Bytes the held rows take.
    size_t bytes() const { return used; }

    // The status of the rows without one of their own.
    int blockStatus = 0;
    // Numbers over the run of the block's first and last rows (the writer's
    // count, for its messages); the pending rows are numbered from firstRow.
    qint64 firstRow = 0;
    qint64 lastRow = 0;

    // Passing on, in order: next() for each row, from the first or from
    // rewind(). next() points cells at the row's cells (valid until the rows
    // are cleared) and gives its own status or the block's; false after the
    // last row.
    bool next(const BufferWriter& shape, char** cells, int* status);
    bool atEnd() const;
    void rewind();

    // A row without a status of its own (it went into the block's
    // statement), with its number over the run; row stays valid until the
    // rows are cleared.
    struct Pending {
        char* row;
        qint64 number;
    };
    // Those rows, in order.
    void pending(const BufferWriter& shape, std::vector<Pending>* rows) const;
    // Gives the rows without a status of their own, in order, the statuses
    // given (count of them at most).
    void assignStatuses(const BufferWriter& shape, const int* statuses, int count);
    // Gives every row without a status of its own that status.
    void setPendingStatus(const BufferWriter& shape, int status);
    // Gives every row that status, its own replaced (a block that failed whole).
    void setEveryStatus(const BufferWriter& shape, int status);
    // Points cells at the cells of a pending row.
    static void cellsOf(const BufferWriter& shape, const char* row, char** cells);
    // Gives a pending row a status of its own.
    static void setStatus(char* row, int status);

    // All rows were passed on. The host still reads the last one until its
    // next call, so the rows are cleared then (clear() or the next add()).
    bool spent = false;
    // Forgets the rows; their chunks go back to the pool.
    void clear();

private:
    HeldRowPool& pool;
    HeldRowPool::Chunk* first = nullptr;
    HeldRowPool::Chunk* last = nullptr;
    HeldRowPool::Chunk* cursor = nullptr; // chunk of the next row to pass on
    size_t cursorAt = 0;                  // its offset there
    char* newest = nullptr;               // the row added last
    mutable std::vector<char*> scratch;   // cells of the row a walk is at
    int rows = 0;
    size_t used = 0;

    // Calls f(row) for each row, in order.
    template <typename F>
    void eachRow(const BufferWriter& shape, F f) const;
};
