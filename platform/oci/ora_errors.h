// Oracle error numbers and texts the stand-in raises, and the translation of
// SQLite failures into them.
// Functions returning bool return true when they worked.
#pragma once

#include <string>

struct sqlite3;

namespace ocistandin {

struct OraError
{
    int code = 0;
    std::string text; // "ORA-nnnnn: message"
};

// "ORA-nnnnn: " + the standard message of code, with detail filled in where
// the message names an object or value.
OraError oraError(int code, const std::string& detail = std::string());

// The Oracle error that matches SQLite's last failure on db (rc is its result
// code); sql, when given, is the failed statement's text, which shows how the
// names in the message were written.
OraError fromSqlite(sqlite3* db, int rc, const std::string* sql = nullptr);

// An error raised inside our SQL functions carries its ORA text as the SQLite
// message; this recovers it (false for other messages).
bool parseOraText(const std::string& message, OraError& out);

} // namespace ocistandin
