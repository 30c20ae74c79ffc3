// Text operations (3, 5, 7, 9, and 4 with blocks): the values are written into
// the statements, and a block's statements go to the server as one query
// string.
#include "postgres_writer.h"

#include "postgres/libpq_engine.h"
#include "postgres/libpq_result.h"
#include "postgres/postgres_connection.h"
#include "writer_retry.h"
#include "writer_run.h"

#include "common/cells.h"
#include "common/run_failure.h"
#include "host/main_ui.h"

#include <cstring>

using namespace pgwriter;

namespace {

// Text that completes a batch whatever the block size.
constexpr size_t kBatchTextLimit = size_t(64) << 20;

// One row's statement into out; rows: rows of the block before it.
Written statementOf(TextBuffer& out, PostgresWriterRun& run, const char* const* cellArray, int rows, int* nulColumn)
{
    const size_t start = out.size();
    for (int i = 0; i < run.columns.size(); ++i) {
        const QByteArray& before = run.text.before[i];
        if (!out.reserve(size_t(before.size()), run.blockRows, rows))
            return Written::NoMemory;
        out.append(before.constData(), size_t(before.size()));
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

Written addStatement(PostgresWriter&, PostgresWriterRun& run, const char* const* cellArray, int* nulColumn)
{
    return statementOf(run.textBuffer, run, cellArray, run.arenas[run.filling].count(), nulColumn);
}

int statementStatus(PGresult* result)
{
    return pq.PQcmdTuples(result)[0] == '0' ? 5 : cells::StatusOk;
}

// Whether the server refused a whole query string, before any of its
// statements ran, for the reason of result: a character the database
// encoding lacks, text it cannot parse, a limit of the server. That refusal
// comes as one failed result, as if the first statement had failed. Without
// a reason code it may have been either.
bool refusedWhole(const PGresult* result)
{
    const char* code = result ? pq.PQresultErrorField(result, libpq::PG_DIAG_SQLSTATE) : nullptr;
    if (!code || std::strlen(code) != 5)
        return true;
    return std::strcmp(code, "22021") == 0 // invalid byte sequence
        || std::strcmp(code, "22P05") == 0 // untranslatable character
        || std::strcmp(code, "42601") == 0 // syntax error
        || std::strncmp(code, "53", 2) == 0 // insufficient resources
        || std::strncmp(code, "54", 2) == 0; // program limit exceeded
}

// The statement of count that the failed result at failedAt names, or -1
// when that is not known: a refusal of the whole string names none of them.
int refusedStatement(const PGresult* result, int failedAt, int count)
{
    return failedAt == 0 && count > 1 && refusedWhole(result) ? -1 : failedAt;
}

// Reads the results of count statements sent as one query string into
// run.batchStatus, up to the first that failed, and clears what follows. The
// statements of one query string run as one transaction: when one fails,
// none of them stays, and the server skips the rest. Returns the failed
// result's place, with its reason and the statement it names (-1 when not
// known), or -1 when all passed; *lost: the answer was lost (answerLost);
// *hopeless: no smaller batch would pass (incurable).
int readStatements(PostgresWriterRun& run, int count, QString* reason, int* refusedAt, bool* lost, bool* hopeless)
{
    run.batchStatus.resize(count);
    int refused = -1;
    *lost = false;
    *hopeless = false;
    for (int i = 0; i < count && refused < 0; ++i) {
        const PgResult result(pq.PQgetResult(run.conn.get()));
        if (result.status() == libpq::PGRES_COMMAND_OK) {
            run.batchStatus[i] = statementStatus(result.get());
        } else {
            refused = i;
            *reason = resultText(run.conn.get(), result.get());
            *refusedAt = refusedStatement(result.get(), i, count);
            // The string's statements commit together at its end: with the
            // answer lost, none of them is known.
            *lost = answerLost(run, result.get());
            *hopeless = incurable(result.get());
        }
    }
    drainResults(run.conn.get());
    return refused;
}

// Reads the results of the block's statements. Returns 0 when all passed, 1
// when the server refused the string (errorMode 1; run.retryReason says why,
// *refusedAt is the refused statement or -1 when that is not known), -1 when
// the run ends.
int readResults(PostgresWriter& w, PostgresWriterRun& run, int* refusedAt)
{
    const int sent = run.sentInBlock;
    QString reason;
    bool lost = false;
    bool hopeless = false;
    const int refused = readStatements(run, sent, &reason, refusedAt, &lost, &hopeless);
    if (refused >= 0 && (w.errorMode == 0 || connectionLost(run) || hopeless)) {
        writerFailed(w, QStringLiteral("PostGres: Error processing row %1: %2").arg(run.processed + refused).arg(reason));
        if (lost)
            reportLostBlock(w, run, run.arenas[run.filling]);
        return -1;
    }
    if (refused >= 0)
        run.retryReason = reason;
    run.processed += sent;
    return refused < 0 ? 0 : 1;
}

// Runs rows of a refused batch again as a batch of their own.
PartOutcome textPart(PostgresWriter& w, PostgresWriterRun& run, const HeldRows::Pending* rows, int count)
{
    PartOutcome outcome;
    outcome.kind = PartOutcome::Critical;
    if (!renderRetryRows(w, run, rows, count, statementOf))
        return outcome;
    TextBuffer& text = run.retryText;
    if (!text.terminate(run.blockRows, count)) {
        writerFailed(w, QStringLiteral("Error: out of memory while building the statement text."));
        return outcome;
    }
    if (pq.PQsendQuery(run.conn.get(), text.data()) == 0) {
        writerFailed(w,
                     QStringLiteral("Error: cannot send INSERT SQL cmd: %1")
                         .arg(libpqText(pq.PQerrorMessage(run.conn.get()))));
        return outcome;
    }
    bool lost = false;
    bool hopeless = false;
    const int refused = readStatements(run, count, &outcome.reason, &outcome.refusedAt, &lost, &hopeless);
    if (refused < 0) {
        for (int i = 0; i < count; ++i)
            HeldRows::setStatus(rows[i].row, run.batchStatus[i]);
        outcome.kind = PartOutcome::Written;
    } else if (connectionLost(run) || hopeless) {
        writerFailed(w, QStringLiteral("PostGres: Error processing row %1: %2").arg(rows[refused].number).arg(outcome.reason));
        if (lost)
            lostPart(w, run, rows, count);
    } else {
        outcome.kind = PartOutcome::Refused;
    }
    return outcome;
}

char batch(PostgresWriter& w, PostgresWriterRun& run, OneRow* first)
{
    switch (collectStatementBlock(w, run, first, addStatement)) {
    case Collected::Skipped:
        return 0;
    case Collected::Stop:
        return 1;
    case Collected::Block:
        break;
    }
    HeldRows& arena = run.arenas[run.filling];
    if (run.sentInBlock > 0) {
        if (!run.textBuffer.terminate(run.blockRows, arena.count()))
            return writerFailed(w, QStringLiteral("Error: out of memory while building the statement text."));
        if (run.savepoints && !markSavepoint(w, run))
            return 1;
        if (pq.PQsendQuery(run.conn.get(), run.textBuffer.data()) == 0)
            return writerFailed(w,
                                QStringLiteral("Error: cannot send INSERT SQL cmd: %1")
                                    .arg(libpqText(pq.PQerrorMessage(run.conn.get()))));
        int refusedAt = -1;
        switch (readResults(w, run, &refusedAt)) {
        case 0:
            arena.assignStatuses(run.rowWriter, run.batchStatus.constData(), run.sentInBlock);
            break;
        case 1:
            // Find the rows the server refuses; the others are written.
            if (run.savepoints && !returnToSavepoint(w, run))
                return 1;
            if (!(refusedAt >= 0 ? rerunInBatches(w, run, arena, refusedAt, run.retryReason, textPart, false)
                                 : rerunInHalves(w, run, arena, textPart)))
                return run.lostAnswer ? endWithBlock(w, run) : 1;
            break;
        default:
            return run.lostAnswer ? endWithBlock(w, run) : 1;
        }
    }
    run.textBuffer.clear();
    const int sent = run.sentInBlock;
    run.sentInBlock = 0;
    if (!commitWhenDue(w, run, sent, run.ended != 0))
        return 1;
    run.emitting = run.filling;
    beginPassingOn(run, arena);
    return emitBlockRows(w, run);
}

char nextBatch(PostgresWriter& w, PostgresWriterRun& run)
{
    return batch(w, run, nullptr);
}

// Whether the server reads backslashes in '' literals as escapes.
bool backslashEscapes(PostgresWriterRun& run)
{
    const PgResult result(pq.PQexec(run.conn.get(), "SHOW standard_conforming_strings"));
    return result.status() == libpq::PGRES_TUPLES_OK && pq.PQntuples(result.get()) == 1
        && std::strcmp(pq.PQgetvalue(result.get(), 0, 0), "on") != 0;
}

} // namespace

namespace pgwriter {

char startText(PostgresWriter& w, PostgresWriterRun& run, OneRow* first)
{
    if (!run.textBuffer.open(1048576))
        return writerFailed(w, QStringLiteral("Error: out of memory while building the statement text."));
    const Family family = pgOperation(w.operation) == PgOperation::Update ? Family::Update : run.family;
    run.text = textTemplate(family, run.table, run.quoted, run.nset);
    run.textForm = backslashEscapes(run) ? TextForm::SqlBackslash : TextForm::Sql;
    run.blockTextLimit = kBatchTextLimit;
    run.savepoints = w.commitInterval > 0 && w.errorMode == 1;
    if (run.savepoints && !prepareSavepointStatement(w, run))
        return 1;
    if (w.commitInterval > 0 && !openTransaction(w, run))
        return 1;
    run.filling = run.emitting = 0;
    run.saved = nextBatch;
    run.routine = nextBatch;
    return batch(w, run, first);
}

} // namespace pgwriter
