/*
 * Packs the cells of a row back to back with no separators. init() must come first, because the
 * column kinds it takes are what lets each cell's size be found from its own bytes.
 */
#include "buffer_writer.h"

#include "one_row.h"

#include <cstring>

void BufferWriter::init(const OneRow* row)
{
    kinds.resize(row->sz());
    for (int i = 0; i < row->sz(); ++i)
        kinds[i] = cells::kindOfMeta(row->getMetaType(i).type);
}

size_t BufferWriter::memRowSize(const char* const* cellArray) const
{
    size_t total = 0;
    for (int i = 0; i < kinds.size(); ++i)
        total += cells::cellSize(kinds[i], cellArray[i]);
    return total;
}

char* BufferWriter::writeInBufferDefault(char* dest, const char* const* cellArray) const
{
    for (int i = 0; i < kinds.size(); ++i) {
        size_t n = cells::cellSize(kinds[i], cellArray[i]);
        std::memcpy(dest, cellArray[i], n);
        dest += n;
    }
    return dest;
}

char* BufferWriter::readFromBuffer(char* src, char** cellArray) const
{
    for (int i = 0; i < kinds.size(); ++i) {
        // Points into the buffer instead of copying, so src must outlive the cells.
        cellArray[i] = src;
        src += cells::cellSize(kinds[i], src);
    }
    return src;
}
