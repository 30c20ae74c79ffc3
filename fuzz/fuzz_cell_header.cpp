// Fuzz target: fuzzer-chosen bytes read as a run of cells of fuzzer-chosen
// kinds, the way rows are read back from a serialised buffer, each cell
// turned into text; every header read must write back to the same value.
#include "host/cell_header.h"
#include "host/one_row.h"

#include <QString>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const unsigned kindBits = data[0];
    const size_t n = size - 1;
    std::unique_ptr<char[]> bytes(new char[n ? n : 1]);
    std::memcpy(bytes.get(), data + 1, n);

    OneRow row;
    row.setNumberOfColumns(1);
    QString scratch;
    size_t at = 0;
    for (int i = 0; at < n; ++i) {
        const int meta = (kindBits >> (2 * (i % 4))) & 3;
        const cells::Kind kind = meta == 1 ? cells::Kind::Number : meta == 2 ? cells::Kind::Integer : cells::Kind::Text;
        const char* cell = bytes.get() + at;
        const size_t left = n - at;
        if (kind == cells::Kind::Text) {
            // A header is at most four bytes and ends with a byte of 128 or
            // more; a run that ends before it is not a cell.
            size_t h = 0;
            while (h < left && h < 4 && static_cast<unsigned char>(cell[h]) < 128)
                ++h;
            if (h == left)
                break;
            uint32_t L;
            const int read = cells::readHeader(cell, &L);
            if (read < 1 || read > 4 || size_t(read) > left || L > cells::kMaxHeaderValue)
                abort();
            unsigned char again[4];
            const int written = cells::writeHeader(again, L);
            uint32_t back;
            if (cells::readHeader(again, &back) != written || back != L || written != cells::headerSize(L))
                abort();
        }
        const size_t cellSize = cells::cellSize(kind, cell);
        if (cellSize > left)
            break;
        row.setMetaType(0, MetaInfo(kind == cells::Kind::Number ? cells::kNumberMeta
                                    : kind == cells::Kind::Integer ? cells::kIntegerMeta
                                                                   : -1,
                                    -1));
        row.getAllColForWrite()[0] = const_cast<char*>(cell);
        row.col(0, scratch);
        at += cellSize;
    }
    return 0;
}
