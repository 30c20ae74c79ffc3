// Counting the columns of a table or view against Oracle's limit.
#include "column_limit.h"

#include "sqlite_statement.h"

namespace ocistandin {

int tableColumnCount(sqlite3* db, const std::string& schema, const std::string& table)
{
    SqliteStatement st;
    int count = 0;
    if (st.prepare(db, "SELECT count(*) FROM pragma_table_info(?1, ?2)") == SQLITE_OK && st) {
        sqlite3_bind_text(st.get(), 1, table.data(), static_cast<int>(table.size()), SQLITE_STATIC);
        sqlite3_bind_text(st.get(), 2, schema.data(), static_cast<int>(schema.size()), SQLITE_STATIC);
        if (sqlite3_step(st.get()) == SQLITE_ROW)
            count = sqlite3_column_int(st.get(), 0);
    }
    return count;
}

} // namespace ocistandin
