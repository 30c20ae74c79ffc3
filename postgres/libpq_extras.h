// libpq entry points beyond the shared table that the connections need:
// PQflush (pushing COPY data while the next block is read) and PQsocket
// (ending a wait on a server that does not answer). Each is null when the
// library lacks it.
#pragma once

#include "libpq_api.h"

namespace pgextras {

using Flush = int (*)(PGconn*);
using Socket = int (*)(const PGconn*);

struct Entries {
    Flush flush = nullptr;
    Socket socket = nullptr;
};

// Resolved once, after the table was loaded.
const Entries& entries();

} // namespace pgextras
