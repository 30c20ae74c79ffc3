// The table columns that the values of an INSERT INTO t [(c, ...)] VALUES
// (...) or an UPDATE t SET c = ..., ... write to, so that every value gets
// Oracle's conversions and checks for its column (stored_values.h): a bind
// position that is a whole value through its bind, any other value
// expression through ORA_STORE wrapped around it.
#pragma once

#include "handles.h"

#include <map>
#include <string>

namespace ocistandin {

struct WriteTargets
{
    // Bind position -> target column, for the positions that are a whole
    // value of one column.
    std::map<ub4, BindTarget> binds;
    // The statement with its other values wrapped; empty when none is.
    std::string wrapped;
};

// Empty for any other statement.
WriteTargets findWriteTargets(sqlite3* db, const std::string& sql);

} // namespace ocistandin
