// The owner of one SQLite prepared statement: it finalizes the statement
// when it goes out of scope or takes another one, so that no way out of a
// function leaves one behind.
#pragma once

#include <sqlite3.h>

namespace ocistandin {

class SqliteStatement {
public:
    SqliteStatement() = default;
    ~SqliteStatement() { reset(); }
    SqliteStatement(SqliteStatement&& other) noexcept : owned(other.release()) {}
    SqliteStatement& operator=(SqliteStatement&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Compiles the first statement of sql (bytes < 0: up to its NUL) in
    // place of the one held; SQLite's result code, tail as for
    // sqlite3_prepare_v2. Holds nothing when the text has no statement.
    int prepare(sqlite3* db, const char* sql, int bytes = -1, const char** tail = nullptr)
    {
        sqlite3_stmt* made = nullptr;
        const int rc = sqlite3_prepare_v2(db, sql, bytes, &made, tail);
        reset(made);
        return rc;
    }

    sqlite3_stmt* get() const { return owned; }
    explicit operator bool() const { return owned != nullptr; }

    // Finalizes the statement held and takes statement.
    void reset(sqlite3_stmt* statement = nullptr)
    {
        if (owned)
            sqlite3_finalize(owned);
        owned = statement;
    }
    // Gives the statement up without finalizing it.
    sqlite3_stmt* release()
    {
        sqlite3_stmt* statement = owned;
        owned = nullptr;
        return statement;
    }

private:
    sqlite3_stmt* owned = nullptr;
};

} // namespace ocistandin
