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

} // namespace cobolaccess
