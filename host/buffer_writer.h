// Serialises the cells of rows of one shape into caller memory and reads them
// back. A serialised row is the cells' bytes one after another.
#pragma once

#include "cell_header.h"

#include <QVector>
#include <cstddef>

class OneRow;

class BufferWriter {
public:
    // Takes the shape (column count and cell kinds) of the rows to serialise.
    void init(const OneRow* row);
    // Bytes the row's cells take serialised.
    size_t memRowSize(const char* const* cells) const;
    // Writes the cells at dest; returns the end of what was written.
    char* writeInBufferDefault(char* dest, const char* const* cells) const;
    // Points cells at the serialised row at src; returns the next row's start.
    char* readFromBuffer(char* src, char** cells) const;
    void close() { kinds.clear(); }
    int columnCount() const { return kinds.size(); }

private:
    QVector<cells::Kind> kinds;
};
