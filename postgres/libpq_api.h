// The parts of libpq's C interface the actions call. libpq is not linked: its
// entry points are resolved at run time (libpq_engine.h), so only the opaque
// handles, the codes we rely on and the function types are declared here.
#pragma once

#include <cstddef>

extern "C" {
struct pg_conn;
struct pg_result;
struct pg_cancel;
}

typedef pg_conn PGconn;
typedef pg_result PGresult;
typedef pg_cancel PGcancel;
typedef unsigned int Oid;

namespace libpq {

// Connection status.
constexpr int CONNECTION_OK = 0;
// Result status.
constexpr int PGRES_COMMAND_OK = 1;
constexpr int PGRES_TUPLES_OK = 2;
constexpr int PGRES_COPY_OUT = 3;
constexpr int PGRES_COPY_IN = 4;
constexpr int PGRES_NONFATAL_ERROR = 6;
constexpr int PGRES_SINGLE_TUPLE = 9;
// A piece of several rows of a result read in chunks (libpq 17 and later).
constexpr int PGRES_TUPLES_CHUNK = 12;

// Error fields.
constexpr int PG_DIAG_SQLSTATE = 'C';

// A result the actions go on with.
inline bool isAccepted(int status)
{
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_NONFATAL_ERROR
        || status == PGRES_SINGLE_TUPLE;
}

} // namespace libpq
