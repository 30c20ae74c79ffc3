// Operation 1 of the Postgres reader over rows read through a binary COPY
// (binary results of wide rows): the same cells, messages and order as over
// single-row results.
#include "postgres/libpq_engine.h"
#include "postgres/postgres_connection.h"
#include "postgres_reader.h"

#include "common/run_failure.h"
#include "host/main_ui.h"

char PostgresReader::startCopyRows()
{
    computeFunction = static_cast<ActionItem::ComputeFunction>(&PostgresReader::nextRowCopy);
    const PGresult* described = binaryStatement.described.get();
    planDecoders(described);
    copyRows.start(columnCount);
    copyValues.assign(size_t(columnCount), nullptr);
    copyLengths.assign(size_t(columnCount), 0);
    // The first row tells whether the result is empty.
    const int got = nextCopyRow();
    if (stopped())
        return stoppedRun();
    if (got < 0)
        return singleRowFailure();
    resultRowCount = got;
    copyRowPending = got == 1;
    return firstRow(described);
}

int PostgresReader::nextCopyRow()
{
    switch (copyRows.next(conn.get(), copyValues.data(), copyLengths.data())) {
    case CopyRows::Next::Row:
        return 1;
    case CopyRows::Next::End:
        break;
    case CopyRows::Next::Failed:
        if (!copyRows.fault().isEmpty()) {
            copyRows.skipRest(conn.get());
            drainResults(conn.get());
            MainUI::addLog(1, QStringLiteral("Error: result row %1 could not be read: %2.")
                                  .arg(rowsEmitted)
                                  .arg(copyRows.fault()));
            return -1;
        }
        break;
    }
    copyRows.release();
    // The statement's own result says whether it ended well.
    int last = -1;
    while (PgResult r{pq.PQgetResult(conn.get())})
        last = r.status();
    if (stopped() || libpq::isAccepted(last))
        return 0;
    MainUI::addLog(1, QStringLiteral("Error in SQL command: %1").arg(libpqText(pq.PQerrorMessage(conn.get()))));
    return -1;
}

char PostgresReader::nextRowCopy()
{
    if (!conn || stopped())
        return stoppedRun();
    if (!copyRowPending) {
        const int got = nextCopyRow();
        if (stopped())
            return stoppedRun();
        if (got < 0)
            return singleRowFailure();
        if (got == 0)
            return 1;
    }
    copyRowPending = false;
    buffer.reset();
    char** cellArray = getOutputRowForOutputPin(0)->getAllColForWrite();
    const int failed = decodeValues(copyValues.data(), copyLengths.data(), cellArray, buffer);
    if (failed >= 0) {
        failRun(this, cellFailure(binaryStatement.described.get(), failed, cellArray[failed],
                                  copyLengths[size_t(failed)], rowsEmitted));
        finishConnection();
        return 1;
    }
    setRowReadyForOutput(0);
    ++rowsEmitted;
    return 0;
}
