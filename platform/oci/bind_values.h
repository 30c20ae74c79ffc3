// Reading one row of a bind array out of the caller's buffers into a SQLite
// statement parameter.
#pragma once

#include "handles.h"

#include <string>

struct sqlite3_stmt;

namespace ocistandin {

// Whether an external type and buffer size may be bound; 0 or the ORA error.
int checkBindType(ub2 dty, sb8 valueSize);

// Binds row `row` of b to parameter b->position of st, with Oracle's checks
// for the target column when it is known; 0 or the ORA error (and detail).
int bindRowValue(const Bind& b, ub4 row, bool utf16, sqlite3_stmt* st, const BindTarget* target,
                 std::string& scratch, std::string& detail);

} // namespace ocistandin
