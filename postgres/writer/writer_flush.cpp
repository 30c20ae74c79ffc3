/*
 * Skips the call when the flush entry or the connection is null.
 */
#include "writer_flush.h"

#include "postgres/libpq_extras.h"

namespace pgwriter {

void flushPending(PGconn* conn)
{
    if (pgextras::Flush flush = pgextras::entries().flush)
        if (conn)
            flush(conn);
}

} // namespace pgwriter
