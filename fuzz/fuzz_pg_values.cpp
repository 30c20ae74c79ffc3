// Fuzz target: one PostgreSQL field value of a fuzzer-chosen type, text or
// binary format, decoded into a cell the way the Postgres reader does.
#include "postgres/reader/column_plan.h"

#include "host/cell_header.h"
#include "host/row_buffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The types the reader knows, and a few it does not.
const Oid kTypes[] = {16,  17,  18,  19,  20,  21,   22,   23,   24,   25,   26,   27,   28,   29,   30,
                      114, 142, 650, 700, 701, 702,  774,  790,  829,  869,  1042, 1043, 1082, 1083, 1114,
                      1182, 1184, 1266, 1296, 1700, 2950, 3802, 0};

void touchCell(int metaType, const char* cell)
{
    size_t size;
    if (metaType == cells::kNumberMeta)
        size = 8;
    else if (metaType == cells::kIntegerMeta)
        size = 4;
    else {
        uint32_t L;
        const int h = cells::readHeader(cell, &L);
        size = h + (L ? (L - 1) * size_t(2) : 0);
    }
    volatile unsigned sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += static_cast<unsigned char>(cell[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    DecodeFlags flags;
    flags.binary = data[0] & 1;
    flags.trim = data[0] & 2;
    flags.numIsFloat = data[0] & 4;
    flags.moneyIsFloat = data[0] & 8;
    const Oid type = kTypes[data[1] % (sizeof kTypes / sizeof kTypes[0])];
    const ColumnPlan plan = planColumn(type, flags);
    if (!plan.decoder)
        return 0;

    // The value in a block of its own size, followed by the NUL that libpq
    // puts after every value.
    const size_t length = size - 2;
    std::unique_ptr<char[]> value(new char[length + 1]);
    std::memcpy(value.get(), data + 2, length);
    value[length] = 0;

    RowBuffer buffer(256);
    char* cell = nullptr;
    plan.decoder(buffer, &cell, value.get(), int(length));
    if (!cell)
        abort();
    touchCell(plan.metaType, cell);
    return 0;
}
