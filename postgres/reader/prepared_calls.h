// The libpq entry points the reader needs beyond the shared table: preparing
// and describing a statement before it runs (binary results ask the server
// for some columns in text), running the prepared statement, and reading the
// rows of a COPY to the client. Resolved once; each is null when the library
// lacks it.
#pragma once

#include "postgres/libpq_api.h"

namespace pgprepared {

// Result status: a COPY to the client has begun.
constexpr int PGRES_COPY_OUT = 3;

struct Entries {
    int (*sendPrepare)(PGconn*, const char*, const char*, int, const Oid*) = nullptr;
    int (*sendDescribePrepared)(PGconn*, const char*) = nullptr;
    int (*sendQueryPrepared)(PGconn*, const char*, int, const char* const*, const int*, const int*, int) = nullptr;
    int (*getCopyData)(PGconn*, char**, int) = nullptr;
    void (*freemem)(void*) = nullptr;

    bool complete() const
    {
        return sendPrepare && sendDescribePrepared && sendQueryPrepared && getCopyData && freemem;
    }
};

// After the shared table was loaded.
const Entries& entries();

} // namespace pgprepared
