#include "client_copy.h"

#include "copy_rows.h"
#include "postgres/libpq_extras.h"

#include "postgres/libpq_engine.h"
#include "postgres/libpq_result.h"

namespace {

constexpr int kCopyBoth = 8;

} // namespace

bool isClientCopy(int status)
{
    return status == libpq::PGRES_COPY_OUT || status == libpq::PGRES_COPY_IN || status == kCopyBoth;
}

QString endClientCopy(PGconn* conn, int status)
{
    if (status == libpq::PGRES_COPY_IN) {
        // The server aborts the COPY on this.
        pq.PQputCopyEnd(conn, "the Postgres action sends no COPY data");
    } else {
        CopyRows rest;
        rest.skipRest(conn);
    }
    // Whatever comes before the statement's end (a COPY result again while
    // libpq is still in the COPY, the server's answer to the abort).
    for (int i = 0; i < 1000; ++i) {
        PgResult r(pq.PQgetResult(conn));
        if (!r)
            break;
        if (isClientCopy(r.status())) {
            if (r.status() == libpq::PGRES_COPY_IN)
                pq.PQputCopyEnd(conn, "the Postgres action sends no COPY data");
            else
                CopyRows().skipRest(conn);
        }
    }
    return QStringLiteral("a COPY to or from the client (STDOUT, STDIN) is not run by this action; the COPY was "
                          "ended");
}
