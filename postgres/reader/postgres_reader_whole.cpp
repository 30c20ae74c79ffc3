// Operation 0 of the Postgres reader: the result is read in pieces while the
// server sends it, each piece's rows decoded on arrival into held rows, which
// are passed on once the statement has ended well (a statement that fails
// passes no row on).
#include "postgres/libpq_engine.h"
#include "postgres/libpq_extras.h"
#include "postgres_reader.h"

#include "common/run_failure.h"

#include <algorithm>

namespace {

// Rows of one piece where libpq can read results in chunks.
constexpr int kRowsPerChunk = 1000;

inline bool isRowPiece(int status)
{
    return status == libpq::PGRES_SINGLE_TUPLE || status == libpq::PGRES_TUPLES_CHUNK;
}

} // namespace

char PostgresReader::startWholeResult(const QByteArray& text, int format)
{
    computeFunction = static_cast<ActionItem::ComputeFunction>(&PostgresReader::nextRowStatic);
    if (!pq.PQsendQueryParams(conn, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, format))
        return queryFailed();
    // Without a piece mode libpq hands the whole result over at the end,
    // which is read the same way.
    const pgextras::ChunkedRows chunked = pgextras::entries().chunkedRows;
    if (!chunked || !chunked(conn, kRowsPerChunk))
        pq.PQsetSingleRowMode(conn);

    const int last = receiveWholeResult();
    if (stopped()) {
        held.release();
        return stoppedRun();
    }
    if (last < 0 || !libpq::isAccepted(last)) {
        held.release();
        shape.reset();
        heldFailure.clear();
        return queryFailed();
    }
    const char first = firstRow(shape.get());
    shape.reset();
    return first;
}

int PostgresReader::receiveWholeResult()
{
    held.release();
    shape.reset();
    heldFailure.clear();
    resultRowCount = 0;
    int last = -1;
    for (;;) {
        PgResult piece(pq.PQgetResult(conn));
        if (!piece)
            return last;
        // A stop cuts the connection: what is still due is not read.
        if (stopped())
            return last;
        const int status = piece.status();
        const bool rows = isRowPiece(status);
        if (!rows)
            last = status;
        if (!rows && !libpq::isAccepted(status))
            continue;
        const int n = pq.PQntuples(piece.get());
        // The first piece plans the columns and later shapes the output row;
        // without rows the closing result does.
        if (!shape && (n > 0 || !rows)) {
            planDecoders(piece.get());
            held.start(columnCount);
        }
        if (n > 0)
            holdRows(piece.get(), resultRowCount);
        resultRowCount += n;
        if (!shape && (n > 0 || !rows))
            shape = std::move(piece);
    }
}

void PostgresReader::holdRows(const PGresult* piece, int64_t first)
{
    // After a cell that could not be made, and with a type that ends the run,
    // no more rows are decoded: the statement is still read to its end, to
    // tell whether it failed.
    if (!heldFailure.isEmpty() || (stopUR && !unrecognised.empty()))
        return;
    const int n = pq.PQntuples(piece);
    for (int row = 0; row < n; ++row) {
        char** rowCells = held.add();
        if (!rowCells) {
            heldFailure = QStringLiteral("Error: out of memory for result row %1.").arg(first + row);
            return;
        }
        const int failed = decodeRow(piece, row, rowCells, held.cells());
        if (failed >= 0) {
            heldFailure = cellFailure(piece, row, failed, rowCells[failed], first + row);
            held.dropLast();
            return;
        }
    }
}

char PostgresReader::nextRowStatic()
{
    // The whole result is here already; a stopped run just stops emitting.
    if (stopped())
        return 1;
    if (rowCounter >= held.count()) {
        // The rows after the held ones could not be decoded.
        if (!heldFailure.isEmpty())
            failRun(this, heldFailure);
        return 1;
    }
    char* const* cells = held.row(rowCounter);
    std::copy(cells, cells + columnCount, getOutputRowForOutputPin(0)->getAllColForWrite());
    setRowReadyForOutput(0);
    ++rowCounter;
    ++rowsEmitted;
    return rowCounter >= resultRowCount ? 1 : 0;
}
