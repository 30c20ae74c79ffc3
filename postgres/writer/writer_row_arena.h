// Copies of the input rows of one block, kept until the block's statement ran
// and its rows were passed on. Each node is a link to the next node, the
// row's own status (or -1: the block's) and the row's cells.
// Functions returning bool return true when they worked.
#pragma once

#include "host/buffer_writer.h"
#include "host/row_buffer.h"

#include <QtGlobal>
#include <vector>

namespace pgwriter {

class RowArena {
public:
    explicit RowArena(size_t blockSize) : buffer(blockSize) {}

    // Copies the row; false when memory is exhausted.
    bool add(const BufferWriter& writer, const char* const* cells);
    // Gives the row added last a status of its own.
    void setLastStatus(int status);
    // Gives the rows without a status of their own, in order, the statuses
    // given (count of them at most).
    void assignStatuses(const int* statuses, int count);
    int count() const { return rows; }

    // Emission: rewind(), then next() for each row.
    void rewind() { cursor = head; }
    // Points cells at the next row; *status is the row's own status or the
    // block's. False after the last row.
    bool next(const BufferWriter& writer, char** cells, int* status);
    bool atEnd() const { return cursor == nullptr; }

    void clear();
    void release();

    // A row of the block that carries no status of its own yet (it went into
    // the block's statement), with its number over the run.
    struct Pending {
        char* node;
        qint64 number;
    };
    // Those rows, in block order.
    void pending(std::vector<Pending>* rows) const;
    // Points cells at the row's cells.
    static void cellsOf(const BufferWriter& writer, char* node, char** cells);
    // Gives the row a status of its own.
    static void setStatus(char* node, int status);

    int blockStatus = 0;
    // Number of the block's first row over the run, from 0.
    qint64 firstRow = 0;
    // All rows were passed on; the next block empties the arena first (the
    // host still reads the last row's cells after the call that emitted it).
    bool spent = false;

private:
    struct Node {
        Node* next;
        int status;
    };
    RowBuffer buffer;
    Node* head = nullptr;
    Node* last = nullptr;
    Node* cursor = nullptr;
    int rows = 0;
};

} // namespace pgwriter
