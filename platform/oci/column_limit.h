// Oracle's limit on the columns of a table, a view and a select list.
#pragma once

#include <sqlite3.h>

#include <string>

namespace ocistandin {

constexpr int kMaxColumns = 1000;

// Columns of the table or view schema.table as SQLite has it now.
int tableColumnCount(sqlite3* db, const std::string& schema, const std::string& table);

} // namespace ocistandin
