// The owner of one libpq connection: it finishes the connection when it goes
// out of scope or takes another one, so that no way out of a run leaves one
// open. A stop from another thread (connection_stop.h) is disarmed before the
// connection is finished.
#pragma once

#include "libpq_engine.h"

class PgConnection {
public:
    PgConnection() = default;
    explicit PgConnection(PGconn* conn) : owned(conn) {}
    ~PgConnection() { reset(); }
    PgConnection(PgConnection&& other) noexcept : owned(other.release()) {}
    PgConnection& operator=(PgConnection&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    PGconn* get() const { return owned; }
    explicit operator bool() const { return owned != nullptr; }

    // Finishes the connection held and takes conn.
    void reset(PGconn* conn = nullptr)
    {
        if (owned)
            pq.PQfinish(owned);
        owned = conn;
    }
    // Gives the connection up without finishing it.
    PGconn* release()
    {
        PGconn* conn = owned;
        owned = nullptr;
        return conn;
    }

private:
    PGconn* owned = nullptr;
};
