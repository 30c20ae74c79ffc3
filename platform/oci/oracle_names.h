// Oracle's rules for the names a statement uses, on top of SQLite's, which
// compares every name without case: an unquoted name is its upper-case form,
// a quoted one is exactly as written, and a table or column is named as it
// was created (unquoted: upper case).
#pragma once

#include <sqlite3.h>

#include <map>
#include <set>
#include <string>

namespace ocistandin {

// The tables a statement reads or writes, gathered while SQLite compiles it.
class TouchedTables {
public:
    // Installs itself as db's authorizer until destroyed.
    explicit TouchedTables(sqlite3* db);
    ~TouchedTables();
    TouchedTables(const TouchedTables&) = delete;
    TouchedTables& operator=(const TouchedTables&) = delete;

    // (schema, table) pairs as SQLite names them.
    std::set<std::pair<std::string, std::string>> tables;
    // Tables and views a DDL statement creates or alters.
    std::set<std::pair<std::string, std::string>> shaped;

private:
    static int record(void* self, int action, const char* a, const char* b, const char* schema, const char* view);
    sqlite3* db;
};

// 0 when every name in sql that names one of the touched tables or one of
// their columns (compared without case) names it under Oracle's rules too;
// else 904 (a column) or 942 (a table), with the name as Oracle reads it in
// detail.
int checkOracleNames(sqlite3* db, const std::string& sql, const TouchedTables& touched, std::string& detail);

// The names a table's columns were created with, in Oracle's form (unquoted:
// upper case), keyed by their case-folded forms.
using CreatedColumns = std::multimap<std::string, std::string>;
CreatedColumns createdColumns(sqlite3* db, const std::string& schema, const std::string& table);

// The case-folded form of a name, as CreatedColumns keys it.
std::string foldedName(const std::string& name);

// How Oracle's messages show a name SQLite reports without quotes, such as
// "t.ghost": every part in double quotes, as sql quotes it, else upper-cased.
std::string shownName(const std::string& sql, const std::string& name);

} // namespace ocistandin
