// One field of a record to its text: characters as stored, numbers as decimal
// text with "-" and "." where the picture has them.
#pragma once

#include "byte_reader.h"
#include "com_abi.h"
#include "layout.h"

#include <string>

namespace cobolaccess {

// S_OK with a new string in *out (zero length for a numeric field of blanks
// only, which holds no number), COBOL_E_BADDATA with the reason in *error, or
// E_OUTOFMEMORY.
HRESULT decodeField(const FieldLayout& field, const ByteReader& record, const FddOptions& options, BSTR* out,
                    std::string* error);
// The same with the field's bytes at offset; size may be less than the
// field's for a text cut by the end of a short record.
HRESULT decodeFieldAt(const FieldLayout& field, const ByteReader& record, uint32_t offset, uint32_t size,
                      const FddOptions& options, BSTR* out, std::string* error);

// A whole-number field (a count or a length) at offset as an integer.
HRESULT wholeNumber(const FieldLayout& field, const ByteReader& record, uint32_t offset, const FddOptions& options,
                    int64_t* value, std::string* error);

} // namespace cobolaccess
