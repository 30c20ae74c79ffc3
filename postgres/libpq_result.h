// The owner of one libpq result: it clears the result when it goes out of
// scope or takes another one, so that no way out of a function leaves one
// behind.
#pragma once

#include "libpq_engine.h"

class PgResult {
public:
    PgResult() = default;
    explicit PgResult(PGresult* result) : owned(result) {}
    ~PgResult() { reset(); }
    PgResult(PgResult&& other) noexcept : owned(other.release()) {}
    PgResult& operator=(PgResult&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;

    PGresult* get() const { return owned; }
    explicit operator bool() const { return owned != nullptr; }
    // libpq's status of the result; a missing result is a failed one.
    int status() const { return pq.PQresultStatus(owned); }

    // Clears the result held and takes result.
    void reset(PGresult* result = nullptr)
    {
        if (owned)
            pq.PQclear(owned);
        owned = result;
    }
    // Gives the result up without clearing it.
    PGresult* release()
    {
        PGresult* result = owned;
        owned = nullptr;
        return result;
    }

private:
    PGresult* owned = nullptr;
};

// Reads and clears the results still due on the connection.
inline void drainResults(PGconn* conn)
{
    while (PgResult(pq.PQgetResult(conn)))
        ;
}
