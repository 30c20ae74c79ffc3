// Oracle's conversions and checks of a value written to a table column:
// one set of rules for a bound value and for any other value expression
// (literals, TO_DATE(...), arithmetic) of an INSERT or UPDATE.
#pragma once

#include "handles.h"

#include <sqlite3.h>

#include <string>

namespace ocistandin {

// A value on its way into a column, in SQLite's kinds of value.
struct StoredValue
{
    enum Kind { Null, Integer, Real, Text, Blob } kind = Null;
    sqlite3_int64 integer = 0;
    double real = 0;
    const char* data = nullptr; // Text (UTF-8) and Blob; not owned
    size_t size = 0;
};

// Converts v in place into what column t holds, as Oracle converts and
// checks a value written there; 0 or the ORA error, with detail for its
// message. A converted text or blob may point into work, which must not
// hold v's own bytes.
int storeValue(const BindTarget& t, StoredValue& v, std::string& work, std::string& detail);

// Binds v to parameter `index` of st; false when SQLite refused it.
[[nodiscard]] bool bindStored(sqlite3_stmt* st, int index, const StoredValue& v);

// The SQL text of ORA_STORE(expression, target) for a value expression
// written to column t.
std::string storeCall(const std::string& expression, const BindTarget& t);

// Registers ORA_STORE on a connection.
void registerStoreFunction(sqlite3* db);

} // namespace ocistandin
