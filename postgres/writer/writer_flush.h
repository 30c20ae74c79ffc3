// Pushes COPY data that libpq still holds to the server while the writer
// builds the next block, so that the server loads one block while the next is
// read.
#pragma once

#include "postgres/libpq_api.h"

namespace pgwriter {

// Sends what the socket takes now, without waiting; nothing when libpq has no
// PQflush.
void flushPending(PGconn* conn);

} // namespace pgwriter
