// What follows a table name in Oracle's DML and queries but has no
// counterpart in SQLite: a database link (t@link) and a partition
// (t PARTITION (p), t SUBPARTITION (p)). The stand-in has no database links
// and no partitioned tables, so it raises what Oracle raises for them.
#pragma once

#include <sqlite3.h>

#include <string>

namespace ocistandin {

// 0 when sql names no database link and no partition; else 2019 (a link:
// Oracle finds no connection description for it), 14501 (a partition of an
// existing table, which is not partitioned) or 942 (a partition of a table
// that does not exist).
int tableExtensionError(sqlite3* db, const std::string& sql);

} // namespace ocistandin
