// Oracle's limits on stored values, which SQLite does not enforce: text and
// RAW longer than their declared size (ORA-12899) and numbers beyond their
// declared precision (ORA-01438), checked by temporary triggers.
#pragma once

struct sqlite3;

namespace ocistandin {

// (Re)creates the checks for every table of the database on this connection;
// called when a session begins and after DDL.
void installColumnChecks(sqlite3* db);

} // namespace ocistandin
