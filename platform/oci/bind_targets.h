// The table columns that bind positions write to, for the simple forms
// INSERT INTO t [(c, ...)] VALUES (:1, ...) and UPDATE t SET c = :1, ...,
// so that a bound value gets Oracle's checks and conversions for its column.
#pragma once

#include "handles.h"

#include <map>
#include <string>

namespace ocistandin {

// Bind position -> target column, for the positions that are a whole value
// of one column. Empty for any other statement.
std::map<ub4, BindTarget> findBindTargets(sqlite3* db, const std::string& sql);

// Oracle's checks of one bound value for its column (text in UTF-8). Each
// returns 0 or the ORA error number, with detail for the message.
int checkBoundText(const BindTarget& t, const std::string& text, std::string& detail);
int checkBoundNumber(const BindTarget& t, double value);
int checkBoundBytes(const BindTarget& t, size_t bytes, std::string& detail);

} // namespace ocistandin
