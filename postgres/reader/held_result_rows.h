// Result rows held until their statement has ended: every row's cells are
// built in place in one arena, and each row's cell pointers sit side by side
// in blocks, so a row costs its cells and one pointer per column.
#pragma once

#include "host/row_buffer.h"

#include <cstdint>
#include <memory>
#include <vector>

class HeldResultRows {
public:
    HeldResultRows() = default;
    HeldResultRows(const HeldResultRows&) = delete;
    HeldResultRows& operator=(const HeldResultRows&) = delete;

    // Forgets every row; the next rows have this many columns.
    void start(int columns);
    // The cell pointers of a new last row, to be filled; null when memory ran
    // out.
    char** add();
    // Forgets the last row added (one whose cells could not be made).
    void dropLast();
    // Where the cells are built.
    RowBuffer& cells() { return arena; }
    int64_t count() const { return rows; }
    // The cell pointers of row i (i < count()).
    char* const* row(int64_t i) const
    {
        return blocks[size_t(i / perBlock)].get() + size_t(i % perBlock) * stride;
    }
    // Forgets every row and gives the memory back.
    void release();

private:
    size_t stride = 1;    // pointers a row takes (at least one)
    int64_t perBlock = 1; // rows a block holds
    int64_t rows = 0;
    std::vector<std::unique_ptr<char*[]>> blocks;
    RowBuffer arena{1 << 20};
};
