// libpq entry points beyond the shared table that the connections need:
// PQflush (pushing COPY data while the next block is read), PQsocket (ending
// a wait on a server that does not answer) and PQsetChunkedRowsMode (reading
// a result in pieces of many rows, libpq 17 and later). Each is null when the
// library lacks it.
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
};

// Resolved once, after the table was loaded.
const Entries& entries();

} // namespace pgextras
