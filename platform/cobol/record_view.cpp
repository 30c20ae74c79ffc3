// Counts of the tables whose size a field gives, read in layout order: a
// table's count field lies before it, so its place is known when it is read.
// The record type is read before the first table of a type: a type's tables
// are there only in the records of that type, and a table inside another one
// only in the occurrences of the outer table that the record has.
#include "record_view.h"

#include "byte_reader.h"
#include "ebcdic_table.h"
#include "field_decoder.h"
#include "string_text.h"

#include <algorithm>
#include <cstring>

namespace cobolaccess {

namespace {

// The record type the segment field's characters select (blanks and NULs at
// either end left out): its group, or -1.
int32_t segmentOf(const Layout& layout, const FddOptions& options, const RecordView& view, const uint8_t* bytes,
                  size_t size)
{
    const FieldLayout& f = layout.fields[size_t(layout.segmentField)];
    const uint64_t at = uint64_t(f.offset) - view.shift[f.shiftIndex];
    const uint8_t* key = ByteReader(bytes, size).span(size_t(at), f.size);
    if (!key)
        return -1;
    // The characters: from the converter (which may give several a byte),
    // or a byte each.
    char16_t table[64];
    const char16_t* units = table;
    BSTR converted = nullptr;
    size_t n = 0;
    if (options.converter) {
        std::string why;
        if (decodeFieldAt(f, ByteReader(bytes, size), uint32_t(at), f.size, options, &converted, &why) != S_OK)
            return -1;
        units = converted;
        n = stringLength(converted);
    } else {
        for (uint32_t i = 0; i < f.size && i < 64; ++i) {
            const uint8_t b = key[i];
            table[n++] = !options.charTable.empty()                ? options.charTable[b]
                         : options.alphabet == Alphabet::Ebcdic ? kEbcdicToUnicode[b]
                                                                 : char16_t(b);
        }
    }
    size_t from = 0;
    while (from < n && (units[from] == u' ' || units[from] == 0))
        ++from;
    while (n > from && (units[n - 1] == u' ' || units[n - 1] == 0))
        --n;
    int32_t group = -1;
    for (size_t g = 0; g < layout.segmentValues.size() && group < 0; ++g) {
        const std::u16string& v = layout.segmentValues[g];
        if (v.size() == n - from && std::equal(v.begin(), v.end(), units + from))
            group = layout.segmentValueGroups[g];
    }
    freeString(converted);
    return group;
}

} // namespace

HRESULT measureRecord(const Layout& layout, const FddOptions& options, const uint8_t* bytes, size_t size,
                      uint64_t recordNumber, RecordView* view, size_t* length, std::string* error)
{
    const size_t tables = layout.tables.size();
    view->counts.resize(tables);
    view->shift.resize(tables + 1);
    view->cut.resize(tables);
    view->shift[0] = 0;
    const ByteReader record(bytes, size);
    // shift[e] is known for e up to ended: the tables that end first are
    // read first.
    size_t ended = 0;
    const auto shiftUpTo = [&](size_t e) {
        for (; ended < e; ++ended)
            view->shift[ended + 1] = view->shift[ended] + view->cut[layout.tableEnds[ended]];
    };
    bool typed = layout.segmentField < 0;
    view->segment = -1;
    const auto readType = [&] {
        const FieldLayout& f = layout.fields[size_t(layout.segmentField)];
        shiftUpTo(f.shiftIndex);
        view->segment = segmentOf(layout, options, *view, bytes, size);
        typed = true;
    };
    for (size_t t = 0; t < tables; ++t) {
        const DependingTable& table = layout.tables[t];
        if (table.segment >= 0 && !typed)
            readType();
        const bool absent = (table.segment >= 0 && table.segment != view->segment) ||
                            (table.parent >= 0 && table.parentOccurrence >= view->counts[size_t(table.parent)]);
        if (absent) {
            // Not in this record: no occurrences, and no room (the outer
            // table's count or the record's type accounts for the bytes).
            view->counts[t] = 0;
            view->cut[t] = 0;
            continue;
        }
        const FieldLayout& counter = layout.fields[table.counter];
        shiftUpTo(counter.shiftIndex);
        const uint32_t at = counter.offset - view->shift[counter.shiftIndex];
        int64_t count = 0;
        if (at + uint64_t(counter.size) > size) {
            count = table.minimum; // a short record without the count: no more than the least
        } else {
            std::string why;
            if (wholeNumber(counter, record, at, options, &count, &why) != S_OK) {
                *error = "record " + std::to_string(recordNumber) + ", column " + std::to_string(table.counter + 1) +
                         ", " + why;
                return COBOL_E_BADDATA;
            }
            if (count < int64_t(table.minimum) || count > int64_t(table.maximum)) {
                *error = "record " + std::to_string(recordNumber) + ", column " + std::to_string(table.counter + 1) +
                         ", field " + counter.name + ": the count " +
                         std::to_string(count) + " of " + table.name + " is outside " +
                         std::to_string(table.minimum) + " to " + std::to_string(table.maximum);
                return COBOL_E_BADDATA;
            }
        }
        view->counts[t] = uint32_t(count);
        view->cut[t] = options.variableSizeOccurs ? (table.maximum - uint32_t(count)) * table.elementSize : 0;
    }
    shiftUpTo(tables);
    *length = layout.recordSize - size_t(view->shift[tables]);
    if (!typed)
        readType();
    if (layout.segmentField >= 0 && view->segment < 0) {
        if (options.segmentOtherSkip)
            return S_FALSE;
        const FieldLayout& f = layout.fields[size_t(layout.segmentField)];
        *error = "record " + std::to_string(recordNumber) + ", column " + std::to_string(layout.segmentField + 1) +
                 ", field " + f.name +
                 ": its value selects none of the record types of the segment lines";
        return COBOL_E_BADDATA;
    }
    return S_OK;
}

namespace {

// Puts the record and the column before the reason of a field's bad data.
// Out of line and cold, so that the value path below needs no frame (nor
// stack guard) for building the message.
[[gnu::noinline, gnu::cold]] void placeBadData(const RecordView& view, uint32_t index, std::string* error)
{
    *error = "record " + std::to_string(view.number) + ", column " + std::to_string(index + 1) + ", " + *error;
}

// Both entry points' body, inlined into each: they run once a value.
[[gnu::always_inline]] inline HRESULT valueOf(const Layout& layout, const FddOptions& options, const RecordView& view,
                                              const uint8_t* data, size_t size, uint32_t index, BSTR* out,
                                              std::string* error)
{
    *out = nullptr;
    const FieldLayout& f = layout.fields[index];
    const bool absent = (f.table >= 0 && f.occurrence >= view.counts[size_t(f.table)]) ||
                        (f.segment >= 0 && f.segment != view.segment);
    const uint64_t offset = uint64_t(f.offset) - view.shift[f.shiftIndex];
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
    const ByteReader record(data, size);
    const HRESULT hr = decodeFieldAt(f, record, uint32_t(offset), bytes, options, out, error);
    if (hr == COBOL_E_BADDATA)
        placeBadData(view, index, error);
    return hr;
}

} // namespace

HRESULT recordValue(const Layout& layout, const FddOptions& options, const RecordView& view, uint32_t index,
                    BSTR* out, std::string* error)
{
    return valueOf(layout, options, view, view.bytes.data(), view.bytes.size(), index, out, error);
}

HRESULT recordValueIn(const Layout& layout, const FddOptions& options, const RecordView& view, const uint8_t* data,
                      size_t size, uint32_t index, BSTR* out, std::string* error)
{
    return valueOf(layout, options, view, data, size, index, out, error);
}

} // namespace cobolaccess
