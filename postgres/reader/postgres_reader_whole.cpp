// Operation 0 of the Postgres reader: the result is read in pieces while the
// server sends it, each piece's rows decoded on arrival into held rows, which
// are passed on once the statement has ended well (a statement that fails
// passes no row on).
#include "postgres/libpq_engine.h"
#include "postgres/libpq_extras.h"
#include "client_copy.h"
#include "postgres_reader.h"
#include "row_batches.h"

#include "common/run_failure.h"

#include <algorithm>
#include <system_error>
#include <thread>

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
    if (!sendStatement(text, format))
        return queryFailed();
    // Without a piece mode libpq hands the whole result over at the end,
    // which is read the same way.
    const pgextras::ChunkedRows chunked = pgextras::entries().chunkedRows;
    if (!binaryStatement.copy && (!chunked || !chunked(conn.get(), kRowsPerChunk)))
        pq.PQsetSingleRowMode(conn.get());

    const int last = receiveWholeResult();
    if (stopped()) {
        held.release();
        return stoppedRun();
    }
    if (clientCopy) {
        held.release();
        shape.reset();
        const QString message = heldFailure;
        heldFailure.clear();
        failRun(this, message);
        finishConnection();
        return 1;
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
    decoderFailed = false;
    clientCopy = false;
    // Counted here and stored at the end: the decoding thread reads the
    // fields beside it.
    int64_t received = 0;
    // This thread reads the pieces and copies their rows into batches; a
    // second one decodes the batches meanwhile (without one, this thread
    // decodes each batch when it is full).
    RowBatches batches;
    std::thread decoder;
    RowBatches::Batch* filling = nullptr;
    int64_t decodedRows = 0; // without a second thread
    QString copyFailure;
    bool copying = false;
    const auto handOver = [&] {
        if (decoder.joinable()) {
            batches.send(filling);
        } else {
            decodeBatch(*filling, decodedRows);
            decodedRows += filling->rows;
            batches.giveBack(filling);
        }
        filling = nullptr;
    };
    // The first piece plans the columns and is kept to shape the output row.
    const auto begin = [&](PgResult&& first) {
        planDecoders(first.get());
        held.start(columnCount);
        wireValues.assign(size_t(columnCount), nullptr);
        wireLengths.assign(size_t(columnCount), 0);
        shape = std::move(first);
        // With a type that ends the run the rows are only counted.
        copying = !(stopUR && !unrecognised.empty());
        if (copying) {
            try {
                decoder = std::thread([this, &batches] { decodeBatches(batches); });
            } catch (const std::system_error&) {
            }
        }
    };
    int last = -1;
    for (;;) {
        PgResult piece(pq.PQgetResult(conn.get()));
        if (!piece)
            break;
        // A stop cuts the connection: what is still due is not read.
        if (stopped())
            break;
        const int status = piece.status();
        if (isClientCopy(status) && !(binaryStatement.copy && status == libpq::PGRES_COPY_OUT)) {
            // The user's own COPY: ended, and the run fails.
            heldFailure = QStringLiteral("Error in SQL command: %1").arg(endClientCopy(conn.get(), status));
            clientCopy = true;
            piece.reset();
            continue;
        }
        if (status == libpq::PGRES_COPY_OUT) {
            // The rows come as COPY data, of the statement described before
            // it ran; its own result follows them.
            if (!shape)
                begin(std::move(binaryStatement.described));
            copyRows.start(columnCount);
            copyValues.assign(size_t(columnCount), nullptr);
            copyLengths.assign(size_t(columnCount), 0);
            for (;;) {
                const CopyRows::Next next = copyRows.next(conn.get(), copyValues.data(), copyLengths.data());
                if (next == CopyRows::Next::End)
                    break;
                if (next == CopyRows::Next::Failed) {
                    // Bad data is this reader's to report; a failed
                    // connection's message comes with the result.
                    if (!copyRows.fault().isEmpty()) {
                        if (copyFailure.isEmpty())
                            copyFailure = QStringLiteral("Error: result row %1 could not be read: %2.")
                                              .arg(received)
                                              .arg(copyRows.fault());
                        copyRows.skipRest(conn.get());
                    }
                    break;
                }
                if (copying && !filling && !(filling = batches.fill()))
                    copying = false; // the decoder stopped
                if (copying) {
                    const int failed = filling->append(copyValues.data(), copyLengths.data(), columnCount);
                    if (failed >= 0) {
                        copyFailure = cellFailure(shape.get(), failed, pgdecode::noRoom(), copyLengths[size_t(failed)],
                                                  received);
                        copying = false;
                    } else if (filling->full()) {
                        handOver();
                    }
                }
                ++received;
            }
            copyRows.release();
            continue;
        }
        const bool rows = isRowPiece(status);
        if (!rows)
            last = status;
        if (!rows && !libpq::isAccepted(status))
            continue;
        const int n = pq.PQntuples(piece.get());
        const PGresult* r = piece.get();
        // Without rows the closing result shapes the output row.
        if (!shape && (n > 0 || !rows))
            begin(std::move(piece));
        for (int row = 0; copying && row < n; ++row) {
            if (!filling && !(filling = batches.fill())) {
                copying = false; // the decoder stopped
                break;
            }
            const int failed = filling->append(r, row, columnCount);
            if (failed >= 0) {
                copyFailure = cellFailure(r, failed, pgdecode::noRoom(), pq.PQgetlength(r, row, failed), received + row);
                copying = false;
                break;
            }
            if (filling->full())
                handOver();
        }
        received += n;
    }
    resultRowCount = received;
    const bool stop = stopped();
    if (filling && filling->rows && !stop)
        handOver();
    if (stop)
        batches.abandon();
    batches.finish();
    if (decoder.joinable())
        decoder.join();
    // The first row that failed tells.
    if (heldFailure.isEmpty())
        heldFailure = decoderFailed ? QStringLiteral("Error: out of memory for result row %1.").arg(held.count())
                                    : copyFailure;
    return last;
}

void PostgresReader::decodeBatches(RowBatches& batches)
{
    int64_t first = 0;
    try {
        while (RowBatches::Batch* batch = batches.take()) {
            decodeBatch(*batch, first);
            first += batch->rows;
            batches.giveBack(batch);
        }
    } catch (...) {
        // Out of memory: the rows decoded so far stay; the reader must not
        // wait for a decoder that is gone.
        decoderFailed = true;
        batches.abandon();
    }
}

void PostgresReader::decodeBatch(const RowBatches::Batch& batch, int64_t first)
{
    // After a cell that could not be made no more rows are decoded: the
    // statement is still read to its end, to tell whether it failed.
    if (!heldFailure.isEmpty() || decoderFailed)
        return;
    RowBatches::Values values(batch);
    const char** value = wireValues.data();
    int* length = wireLengths.data();
    for (int row = 0; row < batch.rows; ++row) {
        for (int c = 0; c < columnCount; ++c)
            value[c] = values.next(&length[c]);
        char** rowCells = held.add();
        if (!rowCells) {
            heldFailure = QStringLiteral("Error: out of memory for result row %1.").arg(first + row);
            return;
        }
        for (int c = columnCount - 1; c >= 0; --c) {
            if (!value[c]) {
                rowCells[c] = nullCells[size_t(c)];
                continue;
            }
            decoders[size_t(c)](held.cells(), &rowCells[c], value[c], length[c]);
            if (!rowCells[c] || rowCells[c] == pgdecode::noRoom()) {
                heldFailure = cellFailure(shape.get(), c, rowCells[c], length[c], first + row);
                held.dropLast();
                return;
            }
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
