// libpq entry points beyond the shared table that the connections need:
// PQflush (pushing COPY data while the next block is read), PQsocket (ending
// a wait on a server that does not answer), PQsetChunkedRowsMode (reading a
// result in pieces of many rows, libpq 17 and later), and the reader's calls
// for preparing and describing a statement before it runs (binary results ask
// the server for some columns in text), running it, and reading the rows of a
// COPY to the client. Each is null when the library lacks it.
#pragma once

#include "libpq_api.h"

namespace pgextras {

using Flush = int (*)(PGconn*);
using Socket = int (*)(const PGconn*);
using ChunkedRows = int (*)(PGconn*, int);

struct Entries {
    Flush flush = nullptr;
    Socket socket = nullptr;
    ChunkedRows chunkedRows = nullptr;
    int (*sendPrepare)(PGconn*, const char*, const char*, int, const Oid*) = nullptr;
    int (*sendDescribePrepared)(PGconn*, const char*) = nullptr;
    int (*sendQueryPrepared)(PGconn*, const char*, int, const char* const*, const int*, const int*, int) = nullptr;
    int (*getCopyData)(PGconn*, char**, int) = nullptr;
    void (*freemem)(void*) = nullptr;

    bool hasPreparedCalls() const
    {
        return sendPrepare && sendDescribePrepared && sendQueryPrepared && getCopyData && freemem;
    }
};

// Resolved once, after the table was loaded.
const Entries& entries();

} // namespace pgextras
