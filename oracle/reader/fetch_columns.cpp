#include "fetch_columns.h"

#include "host/text_cell.h"

#include <cstring>
#include <new>

namespace {

bool isAlwaysNumber(oci::ub2 t)
{
    return t == oci::SQLT_FLT || t == oci::SQLT_BFLOAT || t == oci::SQLT_BDOUBLE || t == 68 || t == oci::SQLT_IBFLOAT
        || t == oci::SQLT_IBDOUBLE;
}

size_t roundUp8(size_t n)
{
    return (n + 7) & ~size_t(7);
}

// One code unit at an unaligned place.
void putUnitAt(char* p, char16_t u)
{
    cells::putUnit(p, u);
}

} // namespace

FetchMapping mapFetchColumn(oci::ub2 t, oci::ub2 s, bool newMode, bool numIsFloat, int dateFormat)
{
    if ((newMode && isAlwaysNumber(t)) || (newMode && numIsFloat && (t == oci::SQLT_NUM || t == 6))
        || (!newMode && t == oci::SQLT_NUM))
        return {FetchKind::Number, 8, oci::SQLT_BDOUBLE};
    if (t == oci::SQLT_DAT || t == oci::SQLT_TIMESTAMP || t == oci::SQLT_TIMESTAMP_TZ)
        // The external DATE is exactly seven bytes.
        return {dateFormat == 1 && t == oci::SQLT_DAT ? FetchKind::Date : FetchKind::DateTime, 7, oci::SQLT_DAT};
    if (t == oci::SQLT_BIN)
        return {FetchKind::Raw, ((uint32_t(s) + 2 + 1) & ~1u) + 4, oci::SQLT_BIN};
    return {FetchKind::Text, (uint32_t(s) + 1) * 4, oci::SQLT_STR};
}

bool allocateFetchMemory(FetchColumn* columns, int count, uint32_t rows, FetchMemory* memory)
{
    // Values column after column (text with room for a cell header before
    // the first value), then the returned lengths, then the return codes.
    size_t bytes = 0;
    size_t dateCount = 0;
    size_t rawBytes = 0;
    for (int i = 0; i < count; ++i) {
        const FetchMapping& m = columns[i].map;
        bytes += roundUp8((m.kind == FetchKind::Text ? 4 : 0) + size_t(m.valueSize) * rows);
        if (m.kind == FetchKind::Date || m.kind == FetchKind::DateTime)
            ++dateCount;
        if (m.kind == FetchKind::Raw)
            rawBytes += 4 * size_t(m.valueSize) + 4;
    }
    const size_t lengthsAt = bytes;
    bytes += roundUp8(size_t(count) * rows * 2);
    const size_t codesAt = bytes;
    bytes += roundUp8(size_t(count) * rows * 2);

    memory->release();
    memory->block.reset(new (std::nothrow) char[bytes ? bytes : 1]);
    memory->dates.reset(new (std::nothrow) char[dateCount * kDateCellBytes + 1]);
    memory->raw.reset(new (std::nothrow) char[rawBytes + 1]);
    if (!memory->block || !memory->dates || !memory->raw) {
        memory->release();
        return false;
    }
    memory->rawBytes = rawBytes;
    std::memset(memory->block.get(), 0, bytes);

    char* base = memory->block.get();
    size_t at = 0;
    char* date = memory->dates.get();
    for (int i = 0; i < count; ++i) {
        FetchColumn& c = columns[i];
        const bool text = c.map.kind == FetchKind::Text;
        c.first = c.current = base + at + (text ? 4 : 0);
        at += roundUp8((text ? 4 : 0) + size_t(c.map.valueSize) * rows);
        c.lengths = reinterpret_cast<oci::ub2*>(base + lengthsAt) + size_t(i) * rows;
        c.codes = reinterpret_cast<oci::ub2*>(base + codesAt) + size_t(i) * rows;
        c.dateCell = nullptr;
        if (c.map.kind == FetchKind::DateTime || c.map.kind == FetchKind::Date) {
            c.dateCell = date;
            date += kDateCellBytes;
            std::memset(c.dateCell, 0, kDateCellBytes);
            if (c.map.kind == FetchKind::DateTime) {
                c.dateCell[0] = char(0x92);
                putUnitAt(c.dateCell + 1 + 2 * 8, u' ');
                putUnitAt(c.dateCell + 1 + 2 * 11, u':');
                putUnitAt(c.dateCell + 1 + 2 * 14, u':');
            } else {
                c.dateCell[0] = char(0x89);
            }
        }
    }
    return true;
}
