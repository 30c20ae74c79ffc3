// Oracle type codes, sizes, precision and scale of select-list columns,
// derived from SQLite's declared column types.
#pragma once

#include "handles.h"

namespace ocistandin {

// From a declared type such as "NUMBER(10,2)", "VARCHAR2(40)", "DATE" or
// "RAW(16)"; declared may be null (a computed expression), then the type of
// firstValue (a SQLite fundamental type, or 0 when no row is known) decides.
ColumnInfo describeDeclared(const char* declared, int firstValueType);

} // namespace ocistandin
