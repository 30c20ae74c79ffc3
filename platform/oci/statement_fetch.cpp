// Describe and array fetch of a query: select-list descriptions and rows
// converted into the caller's define arrays.
#include "call_support.h"
#include "column_describe.h"
#include "fetch_values.h"
#include "select_names.h"
#include "statement_engine.h"
#include "ora_errors.h"

#include <sqlite3.h>

namespace ocistandin {

bool ensureColumns(Stmt* s)
{
    if (s->columnsKnown)
        return true;
    if (!s->compiled)
        return false;
    const int n = sqlite3_column_count(s->compiled.get());
    bool needRow = false;
    for (int i = 0; i < n; ++i)
        if (!sqlite3_column_decltype(s->compiled.get(), i))
            needRow = true;
    // A computed column takes its type from the first row's value.
    if (needRow && !s->rowPending && !s->finished && sqlite3_stmt_readonly(s->compiled.get())) {
        int rc = sqlite3_step(s->compiled.get());
        if (rc == SQLITE_ROW)
            s->rowPending = true;
        else if (rc == SQLITE_DONE)
            s->finished = true;
        else
            sqlite3_reset(s->compiled.get());
    }
    s->columns.clear();
    std::vector<std::string> names = selectListNames(s->database->db, s->compiled.get(), s->sql);
    for (int i = 0; i < n; ++i) {
        int firstType = s->rowPending ? sqlite3_column_type(s->compiled.get(), i) : 0;
        ColumnInfo c = describeDeclared(sqlite3_column_decltype(s->compiled.get(), i), firstType);
        c.name = std::move(names[static_cast<size_t>(i)]);
        const char* table = sqlite3_column_table_name(s->compiled.get(), i);
        const char* origin = sqlite3_column_origin_name(s->compiled.get(), i);
        int notNull = 0, primary = 0;
        if (table && origin
            && sqlite3_table_column_metadata(s->database->db, sqlite3_column_database_name(s->compiled.get(), i), table,
                                             origin, nullptr, nullptr, &notNull, &primary, nullptr) == SQLITE_OK)
            c.nullable = (notNull || primary) ? 0 : 1;
        s->columns.push_back(c);
    }
    s->columnsKnown = true;
    return true;
}

sword fetchRows(Stmt* s, ErrorHandle* e, ub4 nrows)
{
    if (!s->executed || !s->compiled)
        return fail(e, ora::NotExecuted);
    s->rowsFetched = 0;
    if (sqlite3_column_count(s->compiled.get()) == 0 || !sqlite3_stmt_readonly(s->compiled.get()))
        return fail(e, ora::DefineNotDone);
    // Oracle answers a fetch after the end of the rows with ORA-01002.
    if (s->endReported)
        return fail(e, ora::FetchOutOfSequence);
    if (nrows == 0) {
        // Cancels the cursor.
        sqlite3_reset(s->compiled.get());
        s->rowPending = false;
        s->finished = true;
        return OCI_SUCCESS;
    }
    const bool utf16 = s->env->utf16;
    const int columns = sqlite3_column_count(s->compiled.get());
    if (!s->defines.empty() && static_cast<int>(s->defines.rbegin()->first) > columns)
        return fail(e, ora::NotInSelectList);
    ensureColumns(s);
    const ColumnInfo unknown;
    bool warning = false, nullWithoutIndicator = false;
    for (ub4 row = 0; row < nrows; ++row) {
        if (s->finished)
            break;
        if (!s->rowPending) {
            int rc = sqlite3_step(s->compiled.get());
            if (rc == SQLITE_DONE) {
                s->finished = true;
                break;
            }
            if (rc != SQLITE_ROW) {
                OraError error = fromSqlite(s->database->db, rc);
                sqlite3_reset(s->compiled.get());
                s->finished = true;
                s->rowCount += s->rowsFetched;
                return fail(e, error);
            }
        }
        s->rowPending = false;
        for (auto& entry : s->defines) {
            const int column = static_cast<int>(entry.first) - 1;
            const Define& d = *entry.second;
            int code = 0;
            const ColumnInfo& info = static_cast<size_t>(column) < s->columns.size() ? s->columns[size_t(column)] : unknown;
            switch (fetchValue(d, row, utf16, s->compiled.get(), column, info, code)) {
            case FetchOutcome::Ok: break;
            case FetchOutcome::Null:
                if (!d.indicators) {
                    nullWithoutIndicator = true;
                    if (d.returnCodes)
                        warning = true;
                }
                break;
            case FetchOutcome::Truncated: warning = true; break;
            case FetchOutcome::Failed:
                // The row stays for the next fetch; this one ends before it.
                s->rowPending = true;
                s->rowCount += s->rowsFetched;
                return fail(e, code);
            }
        }
        ++s->rowsFetched;
    }
    s->rowCount += s->rowsFetched;
    if (nullWithoutIndicator && !warning)
        return fail(e, ora::FetchedNull);
    if (s->rowsFetched < nrows) {
        if (warning)
            warn(e, ora::TruncationOrNullFetch);
        s->endReported = true;
        return OCI_NO_DATA;
    }
    return warning ? warn(e, ora::TruncationOrNullFetch) : OCI_SUCCESS;
}

} // namespace ocistandin
