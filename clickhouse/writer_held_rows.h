// Copies of the input rows of one batch, kept until the server has answered
// for the batch; then they are passed on with the batch's status. Each node
// is a link to the next, the row's own status (or -1: the batch's) and the
// row's cells.
#pragma once

#include "host/buffer_writer.h"
#include "host/row_buffer.h"

class HeldRows {
public:
    HeldRows() : buffer(1 << 20) {}

    // Copies the row, with a status of its own (-1: the batch's); false when
    // memory is exhausted.
    bool add(const BufferWriter& writer, const char* const* cells, int status = -1);
    int count() const { return rows; }
    size_t bytes() const { return used; }

    // The status of the rows that have none of their own.
    int batchStatus = 0;
    // Gives every row without a status of its own that status for good (it
    // did not go out with the batch).
    void setPendingStatus(int status);

    // Points cells at the next row; *status is the row's own status or the
    // batch's. False after the last row.
    bool next(const BufferWriter& writer, char** cells, int* status);
    bool atEnd() const { return cursor == nullptr; }

    // Whether all rows were passed on: the host may still read the last one
    // until the next call, so the rows are cleared when the copies are used
    // again, not at once.
    bool spent = false;
    void clear();
    // Also gives the memory back.
    void release();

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
    size_t used = 0;
};
