// Preparing, executing, describing and fetching statements on SQLite.
// Functions returning bool return true when they worked.
#pragma once

#include "handles.h"

namespace ocistandin {

sword prepareStatement(Stmt* stmt, ErrorHandle* e, const OraText* text, ub4 bytes);
sword executeStatement(SvcCtx* svc, Stmt* stmt, ErrorHandle* e, ub4 iters, ub4 rowoff, ub4 mode);
sword fetchRows(Stmt* stmt, ErrorHandle* e, ub4 nrows);

// Fills stmt->columns once the statement is executed or described; false
// when it is neither.
bool ensureColumns(Stmt* stmt);

// The database a service context works on when logged in, else null.
std::shared_ptr<Database> sessionDatabase(SvcCtx* svc);

} // namespace ocistandin
