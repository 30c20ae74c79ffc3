// The COPY pipeline (operations 0 and 1, CSV or binary data): block k is
// sent in its own COPY command,
// which stays open while block k+1 is read; block k's rows are passed on once
// its COPY was closed. The two row arenas alternate.
#include "postgres_writer.h"

#include "postgres/libpq_engine.h"
#include "postgres/libpq_result.h"
#include "postgres/postgres_connection.h"
#include "writer_flush.h"
#include "writer_run.h"

#include "common/cells.h"
#include "common/run_failure.h"
#include "host/main_ui.h"

using namespace pgwriter;

namespace {

char copyRows(PostgresWriter& w, PostgresWriterRun& run);

// One row's CSV line into out; rows: rows of the block before it. The room
// for the whole line is made once, then the fields are written in place.
Written csvRow(TextBuffer& out, PostgresWriterRun& run, const char* const* cellArray, int rows, int* nulColumn)
{
    const int n = run.columns.size();
    const int* columns = run.columns.constData();
    const Renderer* renderers = run.renderers.constData();
    size_t bound = size_t(n); // the commas and the line feed
    for (int i = 0; i < n; ++i)
        bound += csvFieldBound(renderers[i], cellArray[columns[i]]);
    if (!out.reserve(bound, run.blockRows, rows))
        return Written::NoMemory;
    char* const start = out.end();
    char* p = start;
    for (int i = 0; i < n; ++i) {
        if (i)
            *p++ = ',';
        p = writeCsvField(renderers[i], cellArray[columns[i]], p);
        if (!p) {
            *nulColumn = i;
            return Written::HasNul;
        }
    }
    *p++ = '\n';
    out.advance(size_t(p - start));
    return Written::Done;
}

// One row's binary tuple into out, after the data's header when out is
// empty: the field count, then each field in its column's binary form.
Written binaryRow(TextBuffer& out, PostgresWriterRun& run, const char* const* cellArray, int rows, int* nulColumn)
{
    if (out.size() == 0) {
        if (!out.reserve(sizeof kBinaryCopyHeader, run.blockRows, rows))
            return Written::NoMemory;
        out.append(kBinaryCopyHeader, sizeof kBinaryCopyHeader);
    }
    const int n = run.columns.size();
    const int* columns = run.columns.constData();
    const Renderer* renderers = run.renderers.constData();
    const BinaryField* fields = run.binaryFields.constData();
    size_t bound = 2;
    for (int i = 0; i < n; ++i)
        bound += binaryFieldBound(fields[i], renderers[i], cellArray[columns[i]]);
    if (!out.reserve(bound, run.blockRows, rows))
        return Written::NoMemory;
    char* const start = out.end();
    start[0] = char((n >> 8) & 0xFF);
    start[1] = char(n & 0xFF);
    char* p = start + 2;
    for (int i = 0; i < n; ++i) {
        Written written = Written::Done;
        p = writeBinaryField(fields[i], renderers[i], cellArray[columns[i]], p, &written);
        if (!p) {
            *nulColumn = i;
            return written;
        }
    }
    out.advance(size_t(p - start));
    return Written::Done;
}

Written copyRow(TextBuffer& out, PostgresWriterRun& run, const char* const* cellArray, int rows, int* nulColumn)
{
    return run.binaryCopy ? binaryRow(out, run, cellArray, rows, nulColumn)
                          : csvRow(out, run, cellArray, rows, nulColumn);
}

// The end of a binary COPY's data, after its rows.
[[nodiscard]] bool endData(PostgresWriterRun& run, TextBuffer& out)
{
    if (!run.binaryCopy)
        return true;
    if (!out.reserve(sizeof kBinaryCopyTrailer, run.blockRows, 0))
        return false;
    out.append(kBinaryCopyTrailer, sizeof kBinaryCopyTrailer);
    return true;
}

Written addCsvRow(PostgresWriter&, PostgresWriterRun& run, const char* const* cellArray, int* nulColumn)
{
    const int rows = run.arenas[run.filling].count();
    // Keep the previous block's data flowing while this one is read.
    if (run.copyOpen && rows % 256 == 255)
        flushPending(run.conn.get());
    return copyRow(run.textBuffer, run, cellArray, rows, nulColumn);
}

// Sends the COPY data of a block; false on failure. libpq takes at most an
// int of bytes a call: larger blocks go in pieces (a COPY's data messages need
// not end with a row). While the pieces go, the connection blocks, so that
// libpq sends each before it takes the next instead of copying the whole
// block into its own buffer.
[[nodiscard]] bool putCopyBlock(PGconn* conn, const char* data, size_t size)
{
    if (size <= kCopyPiece)
        return size == 0 || pq.PQputCopyData(conn, data, int(size)) == 1;
    if (pq.PQsetnonblocking(conn, 0) != 0)
        return false;
    bool sentAll = true;
    for (size_t sent = 0; sent < size && sentAll;) {
        const int piece = copyPieceLength(size - sent);
        sentAll = pq.PQputCopyData(conn, data + sent, piece) == 1;
        sent += size_t(piece);
    }
    return pq.PQsetnonblocking(conn, 1) == 0 && sentAll;
}

// Status of a COPY that the server took: "NOT_FOUND" when it stored no row.
int copyStatus(const PgResult& result)
{
    return pq.PQcmdTuples(result.get())[0] == '0' ? 5 : cells::StatusOk;
}

// Starts the COPY command; false, with the run marked failed, when the server
// does not take data for it.
[[nodiscard]] bool openCopy(PostgresWriter& w, PostgresWriterRun& run)
{
    const PgResult result(pq.PQexec(run.conn.get(), run.statement.constData()));
    if (result.status() == libpq::PGRES_COPY_IN)
        return true;
    writerFailed(w,
                 QStringLiteral("Error: cannot initiate COPY: %1").arg(libpqText(pq.PQerrorMessage(run.conn.get()))));
    return false;
}

// Runs rows of a refused block again in a COPY of their own.
PartOutcome copyPart(PostgresWriter& w, PostgresWriterRun& run, const HeldRows::Pending* rows, int count)
{
    PartOutcome outcome;
    outcome.kind = PartOutcome::Critical;
    if (!renderRetryRows(w, run, rows, count, copyRow))
        return outcome;
    TextBuffer& text = run.retryText;
    if (!endData(run, text)) {
        writerFailed(w, QStringLiteral("Error: out of memory while building the statement text."));
        return outcome;
    }
    if (!openCopy(w, run))
        return outcome;
    if (!putCopyBlock(run.conn.get(), text.data(), text.size())) {
        writerFailed(w,
                     QStringLiteral("Error: write to postgre stdin: %1")
                         .arg(libpqText(pq.PQerrorMessage(run.conn.get()))));
        return outcome;
    }
    if (pq.PQputCopyEnd(run.conn.get(), nullptr) != 1) {
        writerFailed(w,
                     QStringLiteral("Error: cannot close postgre stdin: %1")
                         .arg(libpqText(pq.PQerrorMessage(run.conn.get()))));
        return outcome;
    }
    {
        const PgResult result(pq.PQgetResult(run.conn.get()));
        if (result.status() == libpq::PGRES_COMMAND_OK) {
            const int status = copyStatus(result);
            for (int i = 0; i < count; ++i)
                HeldRows::setStatus(rows[i].row, status);
            outcome.kind = PartOutcome::Written;
        } else if (connectionLost(run) || incurable(result.get())) {
            writerFailed(w,
                         QStringLiteral("Error: cannot close stdin(2)(%1)")
                             .arg(resultText(run.conn.get(), result.get())));
            if (answerLost(run, result.get()))
                lostPart(w, run, rows, count);
        } else {
            outcome.kind = PartOutcome::Refused;
            outcome.reason = resultText(run.conn.get(), result.get());
            outcome.refusedAt = copyLineOf(outcome.reason);
        }
    }
    drainResults(run.conn.get());
    return outcome;
}

// Ends the open COPY; its status goes to the block of arena. final: nothing
// is sent after it. False on failure (run marked failed); the block's rows
// are still passed on when run.lostAnswer says its answer was lost.
[[nodiscard]] bool endCopy(PostgresWriter& w, PostgresWriterRun& run, HeldRows& arena, bool final)
{
    run.copyOpen = false;
    if (pq.PQputCopyEnd(run.conn.get(), nullptr) != 1) {
        writerFailed(w,
                     QStringLiteral("Error: cannot close postgre stdin: %1")
                         .arg(libpqText(pq.PQerrorMessage(run.conn.get()))));
        return false;
    }
    PgResult result(pq.PQgetResult(run.conn.get()));
    if (result.status() == libpq::PGRES_COMMAND_OK) {
        arena.blockStatus = copyStatus(result);
        result.reset();
        drainResults(run.conn.get());
        return commitWhenDue(w, run, arena.count(), final);
    }
    arena.blockStatus = cells::StatusError;
    if (answerLost(run, result.get())) {
        writerFailed(w,
                     QStringLiteral("Error: cannot close stdin(2)(%1)").arg(resultText(run.conn.get(), result.get())));
        reportLostBlock(w, run, arena);
        return false;
    }
    // A lost connection fails all that follows, and rows run again in parts
    // would be refused for the same reason: it ends the run.
    if (w.errorMode == 0 || connectionLost(run) || incurable(result.get())) {
        writerFailed(w,
                     QStringLiteral("Error: cannot close stdin(2)(%1)").arg(resultText(run.conn.get(), result.get())));
        return false;
    }
    // Find the rows the server refuses; the others are written.
    run.retryReason = resultText(run.conn.get(), result.get());
    result.reset();
    drainResults(run.conn.get());
    if (run.savepoints && !returnToSavepoint(w, run))
        return false;
    // The server names the line it refused, where it can: the rows before it
    // are good. Without it, halves find the bad rows.
    const int line = copyLineOf(run.retryReason);
    if (!(line >= 0 && line < arena.count() ? rerunInBatches(w, run, arena, line, run.retryReason, copyPart, true)
                                            : rerunInHalves(w, run, arena, copyPart)))
        return false;
    return commitWhenDue(w, run, arena.count(), final);
}

// Sends the collected block in a COPY of its own, after closing the one of
// the block before. False on failure or a stop; *previousEnded then says
// whether the block before was ended well, so that its rows, which are in
// the table, are still passed on.
[[nodiscard]] bool sendBlock(PostgresWriter& w, PostgresWriterRun& run, bool* previousEnded)
{
    HeldRows& block = run.arenas[run.filling];
    *previousEnded = false;
    if (run.copyOpen) {
        // A stop drops the block before too: its COPY is never ended.
        if (stopping(w))
            return false;
        if (!endCopy(w, run, run.arenas[1 - run.filling], run.ended && block.count() == 0)) {
            *previousEnded = run.lostAnswer;
            return false;
        }
        *previousEnded = true;
    }
    if (block.count() == 0)
        return true;
    // A stop leaves the block just collected unsent.
    if (stopping(w))
        return false;
    if (run.savepoints && !markSavepoint(w, run))
        return false;
    if (!endData(run, run.textBuffer)) {
        writerFailed(w, QStringLiteral("Error: out of memory while building the statement text."));
        return false;
    }
    if (!openCopy(w, run))
        return false;
    run.copyOpen = true;
    if (!putCopyBlock(run.conn.get(), run.textBuffer.data(), run.textBuffer.size())) {
        writerFailed(w,
                     QStringLiteral("Error: write to postgre stdin: %1")
                         .arg(libpqText(pq.PQerrorMessage(run.conn.get()))));
        return false;
    }
    run.textBuffer.clear();
    run.sentInBlock = 0;
    return true;
}

// Passes on the rows of the closed block, one per call.
char emitCopyRows(PostgresWriter& w, PostgresWriterRun& run);

char closeLastCopy(PostgresWriter& w, PostgresWriterRun& run)
{
    if (!endCopy(w, run, run.arenas[run.filling], true) && !run.lostAnswer)
        return 1;
    run.ended = 1;
    run.emitting = run.filling;
    beginPassingOn(run, run.arenas[run.emitting]);
    return emitCopyRows(w, run);
}

char emitCopyRows(PostgresWriter& w, PostgresWriterRun& run)
{
    HeldRows& arena = run.arenas[run.emitting];
    emitNext(w, run);
    if (!arena.atEnd()) {
        run.routine = emitCopyRows;
        return 0;
    }
    switch (run.ended) {
    case 2:
        if (run.arenas[run.filling].count() > 0) {
            run.routine = closeLastCopy;
            return 0;
        }
        return 1;
    case 0:
        arena.spent = true;
        run.filling = run.emitting;
        run.routine = copyRows;
        return 0;
    default:
        return 1;
    }
}

char copyBlock(PostgresWriter& w, PostgresWriterRun& run, OneRow* first)
{
    switch (collectBlock(w, run, first, addCsvRow, 2)) {
    case Collected::Skipped:
        return 0;
    case Collected::Stop:
        return 1;
    case Collected::Block:
        break;
    }
    bool previousEnded = false;
    if (!sendBlock(w, run, &previousEnded)) {
        if (!previousEnded)
            return 1;
        // The run ends after the rows of the block before.
        run.ended = 1;
        run.emitting = 1 - run.filling;
        beginPassingOn(run, run.arenas[run.emitting]);
        return emitCopyRows(w, run);
    }
    if (run.copyPhase == 0) {
        run.copyPhase = 1;
        if (!run.ended) {
            run.filling = 1;
            run.routine = copyRows;
            return 0;
        }
        if (!endCopy(w, run, run.arenas[0], true) && !run.lostAnswer)
            return 1;
        run.ended = 1;
        run.emitting = 0;
    } else {
        run.emitting = 1 - run.filling;
    }
    beginPassingOn(run, run.arenas[run.emitting]);
    return emitCopyRows(w, run);
}

char copyRows(PostgresWriter& w, PostgresWriterRun& run)
{
    return copyBlock(w, run, nullptr);
}

// Binary COPY: asks the table for its columns' types, which decide the
// binary form of each value. False, with the run marked failed, when the
// table cannot be asked or a type has no binary form here.
[[nodiscard]] bool learnBinaryFields(PostgresWriter& w, PostgresWriterRun& run)
{
    const QByteArray discovery = typeDiscoveryStatement(run.table, run.quoted);
    const PgResult result(pq.PQexec(run.conn.get(), discovery.constData()));
    if (result.status() != libpq::PGRES_TUPLES_OK) {
        writerFailed(w,
                     QStringLiteral("Error: cannot get column's types (Oid): %1")
                         .arg(resultText(run.conn.get(), result.get())));
        return false;
    }
    run.binaryFields.clear();
    for (int i = 0; i < run.columns.size(); ++i) {
        BinaryField field = BinaryField::Text;
        const Oid type = pq.PQftype(result.get(), i);
        if (!binaryFieldOf(type, &field)) {
            // The type's name, for the message: a number in the statement.
            const QByteArray ask = "SELECT format_type(" + QByteArray::number(type) + ", NULL)";
            const PgResult name(pq.PQexec(run.conn.get(), ask.constData()));
            const QString typeName = name.status() == libpq::PGRES_TUPLES_OK && pq.PQntuples(name.get()) == 1
                                         ? libpqText(pq.PQgetvalue(name.get(), 0, 0))
                                         : QStringLiteral("with OID %1").arg(type);
            writerFailed(w, QStringLiteral("Error: Binary COPY cannot send column '%1' of type %2: use the CSV COPY "
                                           "(operation 0) for this table.")
                                .arg(run.inputNames.value(run.columns[i]), typeName));
            return false;
        }
        run.binaryFields.append(field);
    }
    return true;
}

} // namespace

namespace pgwriter {

char startCopy(PostgresWriter& w, PostgresWriterRun& run, OneRow* first)
{
    if (!run.textBuffer.open(1048576))
        return writerFailed(w, QStringLiteral("Error: out of memory while building the statement text."));
    run.savepoints = w.commitInterval > 0 && w.errorMode == 1;
    if (run.savepoints && !prepareSavepointStatement(w, run))
        return 1;
    if (w.commitInterval > 0 && !openTransaction(w, run))
        return 1;
    run.binaryCopy = formOf(pgOperation(w.operation)) == PgForm::BinaryCopy;
    if (run.binaryCopy && !learnBinaryFields(w, run))
        return 1;
    run.statement = copyStatement(run.table, run.quoted, run.binaryCopy);
    MainUI::addLog(3, QStringLiteral("About to execute:\n  ") + QString::fromUtf8(run.statement) + QStringLiteral("\n"));
    if (pq.PQsetnonblocking(run.conn.get(), 1) != 0)
        return writerFailed(w,
                            QStringLiteral("Error: set non blocking mode: %1")
                                .arg(libpqText(pq.PQerrorMessage(run.conn.get()))));
    run.filling = 0;
    run.copyPhase = 0;
    run.routine = copyRows;
    return copyBlock(w, run, first);
}

} // namespace pgwriter
