// Counting the columns of a table or view against Oracle's limit.
#include "column_limit.h"

namespace ocistandin {

int tableColumnCount(sqlite3* db, const std::string& schema, const std::string& table)
{
    sqlite3_stmt* st = nullptr;
    int count = 0;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM pragma_table_info(?1, ?2)", -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, table.data(), static_cast<int>(table.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, schema.data(), static_cast<int>(schema.size()), SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW)
            count = sqlite3_column_int(st, 0);
    }
    sqlite3_finalize(st);
    return count;
}

} // namespace ocistandin
