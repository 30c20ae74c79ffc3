// Writing one fetched SQLite value into element `row` of a define's arrays,
// converted to the define's external type.
#pragma once

#include "handles.h"

struct sqlite3_stmt;

namespace ocistandin {

int checkDefineType(ub2 dty, sb4 valueSize, bool utf16);

enum class FetchOutcome { Ok, Null, Truncated, Failed };

// Converts column `column` (described as info) of the current row of st into
// d's element `row`. Failed leaves the ORA error number in errorCode.
FetchOutcome fetchValue(const Define& d, ub4 row, bool utf16, sqlite3_stmt* st, int column, const ColumnInfo& info,
                        int& errorCode);

// Oracle's text form of a number: "12", "1.5", ".5", "-.25", "1.0E+100".
void numberText(double v, char* out, size_t capacity);

} // namespace ocistandin
