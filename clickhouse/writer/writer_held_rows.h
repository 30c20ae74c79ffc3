// Copies of the input rows of one batch, kept until the server has answered
// for the batch; then they are passed on with the batch's status. A held row
// is its own status in one byte (or -1: the batch's), then its cells one
// after another, in blocks taken from the writer's pool.
// Functions returning bool return true when they worked.
#pragma once

#include "writer_held_blocks.h"

#include "host/cell_header.h"

#include <QVector>

#include <cstddef>

class OneRow;

// The kinds of the cells of the rows held, in column order.
class HeldRowShape {
public:
    void init(const OneRow* row);
    void clear() { kinds.clear(); }
    int columnCount() const { return kinds.size(); }
    const cells::Kind* kindsData() const { return kinds.constData(); }

private:
    QVector<cells::Kind> kinds;
};

class HeldRows {
public:
    explicit HeldRows(HeldBlocks& blocks) : blocks(blocks) {}
    ~HeldRows() { clear(); }
    HeldRows(const HeldRows&) = delete;
    HeldRows& operator=(const HeldRows&) = delete;

    // Copies the row, with a status of its own (-1: the batch's); false when
    // memory is exhausted.
    bool add(const HeldRowShape& shape, const char* const* cells, int status = -1);
    int count() const { return rows; }
    size_t bytes() const { return used; }

    // The status of the rows that have none of their own.
    int batchStatus = 0;
    // The input numbers (from 1) of the first and last row of the batch.
    qint64 firstInput = 0;
    qint64 lastInput = 0;
    // Gives every row without a status of its own that status for good (it
    // did not go out with the batch).
    void setPendingStatus(const HeldRowShape& shape, int status);

    // Points cells at the next row; *status is the row's own status or the
    // batch's. False after the last row.
    bool next(const HeldRowShape& shape, char** cells, int* status);
    bool atEnd() const;

    // Whether all rows were passed on: the host may still read the last one
    // until the next call, so the rows are cleared then, not at once.
    bool spent = false;
    // Forgets the rows and gives their blocks back to the pool.
    void clear();

private:
    HeldBlocks& blocks;
    HeldBlocks::Block* first = nullptr;
    HeldBlocks::Block* last = nullptr;
    HeldBlocks::Block* cursor = nullptr; // block of the next row to pass on
    size_t cursorAt = 0;                 // its offset there
    int rows = 0;
    size_t used = 0;
};
