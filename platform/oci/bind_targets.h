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
// returns 0 or the ORA error number, with detail for the message. A number
// for NUMBER(p,s) is rounded to s decimals in place; text that is such a
// number comes back in number with asNumber set, to be bound as that.
int checkBoundText(const BindTarget& t, const std::string& text, std::string& detail, double& number, bool& asNumber);
int checkBoundNumber(const BindTarget& t, double& value);
int checkBoundBytes(const BindTarget& t, size_t bytes, std::string& detail);

} // namespace ocistandin
