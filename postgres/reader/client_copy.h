// A statement of the user's that starts a COPY to or from the client (COPY
// ... TO STDOUT, FROM STDIN): the reader reads rows of results, so such a
// COPY is ended at once, and the connection can take statements again.
#pragma once

#include "postgres/libpq_api.h"

#include <QString>

// Whether status is one of a COPY to or from the client.
bool isClientCopy(int status);
// Ends the COPY the connection is in (status: its result's), reads what is
// left of the statement's results, and gives the reason the reader logs.
QString endClientCopy(PGconn* conn, int status);
