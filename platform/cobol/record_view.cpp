// Counts of the tables whose size a field gives, read in layout order: a
// table's count field lies before it, so its place is known when it is read.
#include "record_view.h"

#include "byte_reader.h"
#include "field_decoder.h"

namespace cobolaccess {

HRESULT measureRecord(const Layout& layout, const FddOptions& options, const uint8_t* bytes, size_t size,
                      uint64_t recordNumber, RecordView* view, size_t* length, std::string* error)
{
    const size_t tables = layout.tables.size();
    view->counts.resize(tables);
    view->shift.resize(tables + 1);
    view->shift[0] = 0;
    const ByteReader record(bytes, size);
    uint64_t shift = 0;
    for (size_t t = 0; t < tables; ++t) {
        const DependingTable& table = layout.tables[t];
        const FieldLayout& counter = layout.fields[table.counter];
        const uint32_t at = counter.offset - view->shift[counter.shiftIndex];
        int64_t count = 0;
        if (at + uint64_t(counter.size) > size) {
            count = table.minimum; // a short record without the count: no more than the least
        } else {
            std::string why;
            if (wholeNumber(counter, record, at, options, &count, &why) != S_OK) {
                *error = "record " + std::to_string(recordNumber) + ", " + why;
                return COBOL_E_BADDATA;
            }
            if (count < int64_t(table.minimum) || count > int64_t(table.maximum)) {
                *error = "record " + std::to_string(recordNumber) + ", field " + counter.name + ": the count " +
                         std::to_string(count) + " of " + table.name + " is outside " +
                         std::to_string(table.minimum) + " to " + std::to_string(table.maximum);
                return COBOL_E_BADDATA;
            }
        }
        view->counts[t] = uint32_t(count);
        if (options.variableSizeOccurs)
            shift += uint64_t(table.maximum - uint32_t(count)) * table.elementSize;
        view->shift[t + 1] = uint32_t(shift);
    }
    *length = layout.recordSize - size_t(shift);
    return S_OK;
}

HRESULT recordValue(const Layout& layout, const FddOptions& options, const RecordView& view, uint32_t index,
                    BSTR* out, std::string* error)
{
    *out = nullptr;
    const FieldLayout& f = layout.fields[index];
    const bool absent = (f.table >= 0 && f.occurrence >= view.counts[size_t(f.table)]) ||
                        (f.segment >= 0 && f.segment != view.segment);
    const uint64_t offset = uint64_t(f.offset) - view.shift[f.shiftIndex];
    const size_t size = view.bytes.size();
    if (absent || offset >= size) {
        *out = allocString(0);
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    uint32_t bytes = f.size;
    if (offset + bytes > size) {
        // Cut by the end of a short record: a text keeps what is there.
        if (f.storage != Storage::Text && f.storage != Storage::National) {
            *out = allocString(0);
            return *out ? S_OK : E_OUTOFMEMORY;
        }
        bytes = uint32_t(size - offset);
    }
    const ByteReader record(view.bytes.data(), size);
    return decodeFieldAt(f, record, uint32_t(offset), bytes, options, out, error);
}

} // namespace cobolaccess
