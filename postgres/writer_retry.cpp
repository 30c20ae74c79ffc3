/*
 * Runs the rows of a failed group again in smaller groups, so that only the rows the server
 * refuses are marked as errors. Halving serves when nothing but the failure of the group is known,
 * and the batch method when the position of the refused row is known too. Both run their groups
 * through attempt(), which wraps each in a savepoint when the run uses them. A bool result is true
 * when the run must end. The savepoint statement has to be prepared before the first savepoint is
 * set.
 */
#include "writer_retry.h"

#include "libpq_engine.h"
#include "postgres_connection.h"
#include "postgres_writer.h"
#include "writer_run.h"

#include "common/cells.h"

#include <algorithm>

namespace pgwriter {

namespace {

const char kSavepointStatement[] = "dravik_savepoint";

bool simple(PostgresWriter& w, PostgresWriterRun& run, const char* sql, const char* message)
{
    // A null result needs no test of its own: libpq reports it as a fatal error status, so it
    // counts as failed.
    PGresult* result = pq.PQexec(run.conn, sql);
    // A simple query drops the unnamed statement.
    run.preparedValid = false;
    const bool failed = pq.PQresultStatus(result) != libpq::PGRES_COMMAND_OK;
    if (failed)
        writerFailed(w, QString::fromLatin1(message).arg(resultText(run.conn, result)));
    pq.PQclear(result);
    return failed;
}

void refuse(PostgresWriter& w, PostgresWriterRun& run, const RowArena::Pending& row, const QString& reason)
{
    RowArena::setStatus(row.node, cells::StatusError);
    reportRefused(w, run, row.number, row.number, reason);
}

// Runs one part, guarded by a savepoint inside transactions.
PartOutcome attempt(PostgresWriter& w, PostgresWriterRun& run, RunPart part, const RowArena::Pending* rows, int count)
{
    PartOutcome critical;
    critical.kind = PartOutcome::Critical;
    if (stopping(w))
        return critical;
    if (run.savepoints && setSavepoint(w, run))
        return critical;
    PartOutcome outcome = part(w, run, rows, count);
    // After an error PostgreSQL rejects further commands in the transaction until it is rolled
    // back to the savepoint, so this must come before the next attempt.
    if (outcome.kind == PartOutcome::Refused && run.savepoints && rollbackToSavepoint(w, run))
        return critical;
    return outcome;
}

// rows failed together: run each half again, split what fails.
bool split(PostgresWriter& w, PostgresWriterRun& run, RunPart part, const RowArena::Pending* rows, int count,
           const QString& reason)
{
    // A single row cannot be divided further, so it takes the blame with the reason of its own
    // failure. This also ends the recursion.
    if (count == 1) {
        refuse(w, run, rows[0], reason);
        return false;
    }
    // With at least two rows neither half is empty: 7 rows become 3 and 4. The first half runs
    // first, which keeps the row order.
    const int half = count / 2;
    const int sizes[2] = {half, count - half};
    const RowArena::Pending* start = rows;
    for (int size : sizes) {
        PartOutcome outcome = attempt(w, run, part, start, size);
        if (outcome.kind == PartOutcome::Critical)
            return true;
        if (outcome.kind == PartOutcome::Refused && split(w, run, part, start, size, outcome.reason))
            return true;
        start += size;
    }
    return false;
}

} // namespace

bool prepareSavepoint(PostgresWriter& w, PostgresWriterRun& run)
{
    PGresult* result = pq.PQprepare(run.conn, kSavepointStatement, "SAVEPOINT dravik_block", 0, nullptr);
    const bool failed = pq.PQresultStatus(result) != libpq::PGRES_COMMAND_OK;
    if (failed)
        writerFailed(w, QStringLiteral("Error: cannot prepare the savepoint of the blocks: %1")
                            .arg(resultText(run.conn, result)));
    pq.PQclear(result);
    return failed;
}

bool setSavepoint(PostgresWriter& w, PostgresWriterRun& run)
{
    // The same name is used each time; a rollback goes to the newest savepoint of that name.
    PGresult* result = pq.PQexecPrepared(run.conn, kSavepointStatement, 0, nullptr, nullptr, nullptr, 0);
    const bool failed = pq.PQresultStatus(result) != libpq::PGRES_COMMAND_OK;
    if (failed)
        writerFailed(w, QStringLiteral("Error: cannot set a savepoint: %1").arg(resultText(run.conn, result)));
    pq.PQclear(result);
    return failed;
}

bool rollbackToSavepoint(PostgresWriter& w, PostgresWriterRun& run)
{
    return simple(w, run, "ROLLBACK TO SAVEPOINT dravik_block;", "Error: cannot roll back the failed block: %1");
}

bool retryInHalves(PostgresWriter& w, PostgresWriterRun& run, RowArena& arena, RunPart part)
{
    arena.pending(&run.retryRows);
    // split() must not start with 0 rows, which its single-row case would not catch.
    if (run.retryRows.empty())
        return false;
    // The whole group has failed already, so split() starts with the halves and does not run it
    // again.
    return split(w, run, part, run.retryRows.data(), int(run.retryRows.size()), run.retryReason);
}

bool retryBatches(PostgresWriter& w, PostgresWriterRun& run, RowArena& arena, int refusedAt, const QString& reason,
                  RunPart part)
{
    arena.pending(&run.retryRows);
    const RowArena::Pending* rows = run.retryRows.data();
    const int n = int(run.retryRows.size());
    int position = 0;
    // Clamped into the rows at hand. With no rows this gives -1 and the loop does not run.
    int known = std::min(std::max(refusedAt, 0), n - 1); // refused with the rows before it written
    QString knownReason = reason;
    int batch = 2 * (known + 1);
    while (position < n) {
        if (position == known) {
            refuse(w, run, rows[position], knownReason);
            known = -1;
            ++position;
            continue;
        }
        // Stops just short of a row known to be refused. With refusedAt 3 of 20 rows, rows 0 to 2
        // run first and set batch to 6, row 3 is refused, and rows 4 to 9 follow.
        const int count = known >= 0 ? known - position : std::min(batch, n - position);
        PartOutcome outcome = attempt(w, run, part, rows + position, count);
        switch (outcome.kind) {
        case PartOutcome::Critical:
            return true;
        case PartOutcome::Written:
            position += count;
            batch = 2 * count;
            break;
        case PartOutcome::Refused:
            // Where the rows fail densely the batches stay short.
            known = position + std::min(std::max(outcome.refusedAt, 0), count - 1);
            knownReason = outcome.reason;
            batch = 2 * (known - position + 1);
            break;
        }
    }
    return false;
}

} // namespace pgwriter
