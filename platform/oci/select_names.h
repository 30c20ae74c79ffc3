// The names Oracle describes the columns of a query by.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

namespace ocistandin {

// One name per column of the compiled query st of text sql: a column by the
// name it was created with (unquoted: upper case), an alias as Oracle reads
// it (unquoted: upper case, quoted: as written), an expression by its text
// upper-cased without blanks (quoted names in it as written).
std::vector<std::string> selectListNames(sqlite3* db, sqlite3_stmt* st, const std::string& sql);

// Oracle's heading of an expression written as text.
std::string expressionHeading(const std::string& text);

} // namespace ocistandin
