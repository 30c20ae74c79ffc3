// Text operations (3, 5, 7, 9, and 4 with blocks): the values are written into
// the statements, and a block's statements go to the server as one query
// string.
#include "postgres_writer.h"

#include "libpq_engine.h"
#include "postgres_connection.h"
#include "writer_run.h"

#include "common/cells.h"
#include "common/run_failure.h"
#include "host/main_ui.h"

#include <cstring>

using namespace pgwriter;

namespace {

// Text that completes a batch whatever the block size.
constexpr size_t kBatchTextLimit = size_t(64) << 20;

// Builds one row's statement by alternating the fixed pieces of the template with the rendered
// values and closing with the last piece. A value that cannot be rendered takes the row's partial
// text out again, so the statements of earlier rows stay intact.
Written addStatement(PostgresWriter&, PostgresWriterRun& run, const char* const* cellArray, int* nulColumn)
{
    TextBuffer& out = run.textBuffer;
    const size_t start = out.size();
    const int rows = run.arenas[run.filling].count();
    for (int i = 0; i < run.columns.size(); ++i) {
        const QByteArray& before = run.text.before[i];
        if (!out.reserve(size_t(before.size()), run.blockRows, rows))
            return Written::NoMemory;
        out.append(before.constData(), size_t(before.size()));
        // i counts the statement's columns, while run.columns[i] gives the position of the cell in
        // the input row.
        Written r = renderValue(out, run.renderers[i], cellArray[run.columns[i]], run.textForm, run.blockRows, rows);
        if (r != Written::Done) {
            out.truncate(start);
            *nulColumn = i;
            return r;
        }
    }
    const QByteArray& after = run.text.after;
    if (!out.reserve(size_t(after.size()), run.blockRows, rows))
        return Written::NoMemory;
    out.append(after.constData(), size_t(after.size()));
    return Written::Done;
}

// Reads one result per statement sent. The statements of one query string
// run as one implicit transaction: when one fails, none of them stays, so all
// rows of the batch get "ERROR". -1 when the run ends.
int readResults(PostgresWriter& w, PostgresWriterRun& run)
{
    const int sent = run.sentInBlock;
    run.batchStatus.resize(sent);
    bool batchFailed = false;
    for (int i = 0; i < sent; ++i) {
        // The server stops at the first failing statement and sends no results for those after it,
        // so the remaining rounds only fill in the status.
        PGresult* result = batchFailed ? nullptr : pq.PQgetResult(run.conn);
        if (result && pq.PQresultStatus(result) == libpq::PGRES_COMMAND_OK) {
            // A command count starting with 0 means the statement succeeded but touched no row,
            // for example an update without a match; it gets a status of its own.
            run.batchStatus[i] = pq.PQcmdTuples(result)[0] == '0' ? 5 : cells::StatusOk;
        } else {
            run.batchStatus[i] = cells::StatusError;
            // The run ends here if errors are not tolerated, if no status column could show them,
            // or if the connection is gone.
            if (!batchFailed && (w.errorMode == 0 || !run.statusColumn || connectionLost(run))) {
                writerFailed(w, QStringLiteral("PostGres: Error processing row %1: %2")
                                .arg(run.processed + i)
                                .arg(libpqText(pq.PQerrorMessage(run.conn))));
                pq.PQclear(result);
                return -1;
            }
            // Nothing of the batch stays.
            const RowArena& arena = run.arenas[run.filling];
            reportRefused(w, run, arena.firstRow, arena.firstRow + arena.count() - 1,
                          QStringLiteral("statement %1 of the batch: %2").arg(i + 1).arg(resultText(run.conn, result)));
            batchFailed = true;
        }
        pq.PQclear(result);
    }
    // libpq accepts the next command only after PQgetResult has returned null.
    while (PGresult* more = pq.PQgetResult(run.conn))
        pq.PQclear(more);
    // Statements before the failing one had reported success and were then undone. If the third of
    // five fails, the first two change from OK to error as well.
    if (batchFailed)
        run.batchStatus.fill(cells::StatusError);
    run.processed += sent;
    return 0;
}

// One full round: collect rows, send their statements, read the results, commit if due, then hand
// the rows on. The order matters, since a row leaves with its final status only after the commit
// step has succeeded.
char batch(PostgresWriter& w, PostgresWriterRun& run, OneRow* first)
{
    switch (collectBlock(w, run, first, addStatement, 1)) {
    case Collected::Skipped:
        return 0;
    case Collected::Stop:
        return 1;
    case Collected::Block:
        break;
    }
    RowArena& arena = run.arenas[run.filling];
    // No rows are left, so only the closing commit step remains before the run ends.
    if (arena.count() == 0) {
        commitStep(w, run, 0, true);
        return 1;
    }
    // A block may hold rows but no statement; sending is then skipped and the rows still go on.
    if (run.sentInBlock > 0) {
        // PQsendQuery takes a zero-terminated string, so the text is closed before it is sent.
        if (!run.textBuffer.terminate(run.blockRows, arena.count()))
            return writerFailed(w, QStringLiteral("Error: out of memory while building the statement text."));
        if (pq.PQsendQuery(run.conn, run.textBuffer.data()) == 0)
            return writerFailed(w, QStringLiteral("Error: cannot send INSERT SQL cmd: %1")
                                   .arg(libpqText(pq.PQerrorMessage(run.conn))));
        if (readResults(w, run) < 0)
            return 1;
        arena.assignStatuses(run.batchStatus.constData(), run.sentInBlock);
    }
    // The next block appends from the start again; leftover text would run these statements twice.
    run.textBuffer.clear();
    // Kept in a local because the counter is reset before the commit step needs it.
    const int sent = run.sentInBlock;
    run.sentInBlock = 0;
    if (commitStep(w, run, sent, run.ended != 0))
        return 1;
    run.emitting = run.filling;
    arena.rewind();
    return emitBlockRows(w, run);
}

// The form that can be stored as a continuation: later rounds have no first row to pass in.
char nextBatch(PostgresWriter& w, PostgresWriterRun& run)
{
    return batch(w, run, nullptr);
}

// Whether the server reads backslashes in '' literals as escapes.
bool backslashEscapes(PostgresWriterRun& run)
{
    // The server answers "on" when a backslash in a '' literal is an ordinary character.
    PGresult* result = pq.PQexec(run.conn, "SHOW standard_conforming_strings");
    bool escapes = pq.PQresultStatus(result) == libpq::PGRES_TUPLES_OK && pq.PQntuples(result) == 1
        && std::strcmp(pq.PQgetvalue(result, 0, 0), "on") != 0;
    pq.PQclear(result);
    return escapes;
}

} // namespace

namespace pgwriter {

// Everything a round depends on is set before the first batch() call: the buffer, the template,
// the literal form and the text limit are all used while rows are collected.
char startText(PostgresWriter& w, PostgresWriterRun& run, OneRow* first)
{
    if (!run.textBuffer.open(1048576))
        return writerFailed(w, QStringLiteral("Error: out of memory while building the statement text."));
    // Operation 4 takes the update template whatever family the run has.
    const Family family = w.operation == 4 ? Family::Update : run.family;
    run.text = textTemplate(family, run.table, run.quoted, run.nset);
    run.textForm = backslashEscapes(run) ? TextForm::SqlBackslash : TextForm::Sql;
    run.blockTextLimit = kBatchTextLimit;
    // Without a commit interval no transaction is opened, and each query string stands as its own
    // implicit one.
    if (w.commitInterval > 0 && beginTransaction(w, run))
        return 1;
    run.filling = run.emitting = 0;
    run.saved = nextBatch;
    run.routine = nextBatch;
    return batch(w, run, first);
}

} // namespace pgwriter
