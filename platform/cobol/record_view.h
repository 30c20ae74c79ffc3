// One record as its fields see it: the bytes it has, the occurrences of its
// OCCURS DEPENDING ON tables and how far those move the items after them.
#pragma once

#include "com_abi.h"
#include "layout.h"

#include <string>
#include <vector>

namespace cobolaccess {

struct RecordView {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> counts; // occurrences of each table in this record
    std::vector<uint32_t> shift;  // bytes the items after k tables (in the order they end) lie before their place
    std::vector<uint32_t> cut;    // by table: the bytes it has less than its largest count takes
    int32_t segment = -1;         // the record type's group, -1 when the file has one type
    uint64_t number = 0;          // the record's number in the file, from 1 (records left out counted)
};

// Reads the counts of record bytes[0..size): S_OK, or COBOL_E_BADDATA with
// the reason (naming the record and the field) in *error. *length is the
// record's length by its counts (the layout's size when tables keep it).
HRESULT measureRecord(const Layout& layout, const FddOptions& options, const uint8_t* bytes, size_t size,
                      uint64_t recordNumber, RecordView* view, size_t* length, std::string* error);

// The value of field index: a new string, empty (NULL) for an occurrence
// beyond its table's count, a field past the end of a short record or a
// number cut by it; a text cut by it holds the characters present. Bad data
// is told as "record N, column C, field F: why" (N and C counted from 1).
HRESULT recordValue(const Layout& layout, const FddOptions& options, const RecordView& view, uint32_t index,
                    BSTR* out, std::string* error);
// The same for the record's bytes[0..size) where view holds only its counts.
HRESULT recordValueIn(const Layout& layout, const FddOptions& options, const RecordView& view, const uint8_t* bytes,
                      size_t size, uint32_t index, BSTR* out, std::string* error);

} // namespace cobolaccess
