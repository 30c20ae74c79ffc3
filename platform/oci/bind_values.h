// Reading one row of a bind array out of the caller's buffers into a SQLite
// statement parameter.
#pragma once

#include "handles.h"

#include <string>

struct sqlite3_stmt;

namespace ocistandin {

// Whether an external type and buffer size may be bound; 0 or the ORA error.
int checkBindType(ub2 dty, sb8 valueSize);

// Binds row `row` of b to parameter b->position of st; 0 or the ORA error.
int bindRowValue(const Bind& b, ub4 row, bool utf16, sqlite3_stmt* st, std::string& scratch);

} // namespace ocistandin
