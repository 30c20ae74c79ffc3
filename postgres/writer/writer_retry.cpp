#include "writer_retry.h"

#include "postgres/libpq_engine.h"
#include "postgres/libpq_result.h"
#include "postgres/postgres_connection.h"
#include "postgres_writer.h"
#include "writer_run.h"
#include "writer_text_buffer.h"

#include "common/cells.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstring>

namespace pgwriter {

namespace {

const char kSavepointStatement[] = "dravik_savepoint";

[[nodiscard]] bool runSimple(PostgresWriter& w, PostgresWriterRun& run, const char* sql, const char* message)
{
    const PgResult result(pq.PQexec(run.conn.get(), sql));
    // A simple query drops the unnamed statement.
    run.preparedValid = false;
    const bool ran = result.status() == libpq::PGRES_COMMAND_OK;
    if (!ran)
        writerFailed(w, QString::fromLatin1(message).arg(resultText(run.conn.get(), result.get())));
    return ran;
}

void refuse(PostgresWriter& w, PostgresWriterRun& run, const HeldRows::Pending& row, const QString& reason)
{
    // With a status of its own the row is no longer pending, and the block's status no longer
    // applies to it.
    HeldRows::setStatus(row.row, cells::StatusError);
    reportRefused(w, run, row.number, row.number, reason);
}

// Runs one part, guarded by a savepoint inside transactions.
PartOutcome attempt(PostgresWriter& w, PostgresWriterRun& run, RunPart part, const HeldRows::Pending* rows, int count)
{
    PartOutcome critical;
    critical.kind = PartOutcome::Critical;
    // Checked before each part, so a stop request takes effect between parts of a long retry.
    if (stopping(w))
        return critical;
    if (run.savepoints && !markSavepoint(w, run))
        return critical;
    PartOutcome outcome = part(w, run, rows, count);
    // Only a refusal is rolled back. A written part stays in the transaction, and the next part
    // sets its own savepoint behind it.
    if (outcome.kind == PartOutcome::Refused && run.savepoints && !returnToSavepoint(w, run))
        return critical;
    return outcome;
}

// rows failed together: run each half again, split what fails.
[[nodiscard]] bool rerunSplit(PostgresWriter& w, PostgresWriterRun& run, RunPart part, const HeldRows::Pending* rows,
                              int count, const QString& reason)
{
    // The reason belongs to this row alone, because its last attempt held no other row.
    if (count == 1) {
        refuse(w, run, rows[0], reason);
        return true;
    }
    // Five rows become parts of 2 and 3. Both are run even when the first is refused, since each
    // may hold a bad row.
    const int half = count / 2;
    const int sizes[2] = {half, count - half};
    const HeldRows::Pending* start = rows;
    for (int size : sizes) {
        PartOutcome outcome = attempt(w, run, part, start, size);
        if (outcome.kind == PartOutcome::Critical)
            return false;
        // The half's own reason goes down with it, so a half of one row is refused without another
        // run.
        if (outcome.kind == PartOutcome::Refused && !rerunSplit(w, run, part, start, size, outcome.reason))
            return false;
        start += size;
    }
    return true;
}

} // namespace

bool renderRetryRows(PostgresWriter& w, PostgresWriterRun& run, const HeldRows::Pending* rows, int count,
                     RenderRow render)
{
    TextBuffer& text = run.retryText;
    if (!text.open(1048576)) {
        writerFailed(w, QStringLiteral("Error: out of memory while building the statement text."));
        return false;
    }
    // The buffer is shared by all parts, so the text of the previous one has to go first.
    text.clear();
    for (int i = 0; i < count; ++i) {
        HeldRows::cellsOf(run.rowWriter, rows[i].row, run.retryCells.data());
        int nulColumn = -1;
        // i tells the renderer how many rows already stand in the text. Any result but Done ends
        // the run here.
        if (render(text, run, run.retryCells.data(), i, &nulColumn) != Written::Done) {
            writerFailed(w, QStringLiteral("Error: out of memory while building the statement text."));
            return false;
        }
    }
    return true;
}

bool prepareSavepointStatement(PostgresWriter& w, PostgresWriterRun& run)
{
    const PgResult result(pq.PQprepare(run.conn.get(), kSavepointStatement, "SAVEPOINT dravik_block", 0, nullptr));
    const bool prepared = result.status() == libpq::PGRES_COMMAND_OK;
    if (!prepared)
        writerFailed(w,
                     QStringLiteral("Error: cannot prepare the savepoint of the blocks: %1")
                         .arg(resultText(run.conn.get(), result.get())));
    return prepared;
}

bool markSavepoint(PostgresWriter& w, PostgresWriterRun& run)
{
    const PgResult result(pq.PQexecPrepared(run.conn.get(), kSavepointStatement, 0, nullptr, nullptr, nullptr, 0));
    const bool set = result.status() == libpq::PGRES_COMMAND_OK;
    if (!set)
        writerFailed(w,
                     QStringLiteral("Error: cannot set a savepoint: %1").arg(resultText(run.conn.get(), result.get())));
    return set;
}

bool returnToSavepoint(PostgresWriter& w, PostgresWriterRun& run)
{
    return runSimple(w, run, "ROLLBACK TO SAVEPOINT dravik_block;", "Error: cannot roll back the failed block: %1");
}

bool rerunInHalves(PostgresWriter& w, PostgresWriterRun& run, HeldRows& arena, RunPart part)
{
    // These rows have just failed together, so the retry starts with halves and does not repeat
    // the whole.
    arena.pending(run.rowWriter, &run.retryRows);
    if (run.retryRows.empty())
        return true;
    return rerunSplit(w, run, part, run.retryRows.data(), int(run.retryRows.size()), run.retryReason);
}

bool rerunInBatches(PostgresWriter& w, PostgresWriterRun& run, HeldRows& arena, int refusedAt, const QString& reason,
                    RunPart part, bool checkNamedRow)
{
    arena.pending(run.rowWriter, &run.retryRows);
    const HeldRows::Pending* rows = run.retryRows.data();
    const int n = int(run.retryRows.size());
    if (n == 0)
        return true;
    // Rows before position are settled. known is the index in rows of a row reported as bad, or
    // -1. With 10 rows and refusedAt 3, rows 0 to 2 run first, row 3 is dealt with alone, and the
    // batch of 2 * 3 = 6 then takes rows 4 to 9.
    int position = 0;
    int known = std::min(std::max(refusedAt, 0), n - 1); // refused with the rows before it written
    bool knownFirst = known == 0; // it was the first row of the statement that failed
    QString knownReason = reason;
    int batch = 2 * (known + 1);
    while (position < n) {
        if (position == known) {
            known = -1;
            // A row that came first in its statement had no others ahead to blur the count, so it
            // is refused without a run of its own. When the row passes alone, the part has already
            // given it its status.
            if (checkNamedRow && !knownFirst) {
                // The server named the row by its place behind others: it
                // alone tells.
                PartOutcome alone = attempt(w, run, part, rows + position, 1);
                if (alone.kind == PartOutcome::Critical)
                    return false;
                if (alone.kind == PartOutcome::Refused)
                    refuse(w, run, rows[position], alone.reason);
            } else {
                refuse(w, run, rows[position], knownReason);
            }
            ++position;
            continue;
        }
        // The batch stops short of a known bad row. The case above took position == known, so at
        // least one row is left to run.
        const int count = known >= 0 ? known - position : std::min(batch, n - position);
        PartOutcome outcome = attempt(w, run, part, rows + position, count);
        switch (outcome.kind) {
        case PartOutcome::Critical:
            return false;
        case PartOutcome::Written:
            position += count;
            batch = 2 * count;
            break;
        case PartOutcome::Refused:
            // The split settles the whole batch. known is cleared because position may now stand
            // on a row named by an earlier failure, which is then tried like any other.
            if (outcome.refusedAt < 0 || outcome.refusedAt >= count) {
                // The server did not say which row: halves find it.
                if (!rerunSplit(w, run, part, rows + position, count, outcome.reason))
                    return false;
                known = -1;
                position += count;
                batch = std::max(1, count / 2);
                break;
            }
            // Where the rows fail densely the batches stay short.
            known = position + outcome.refusedAt;
            knownFirst = outcome.refusedAt == 0;
            knownReason = outcome.reason;
            batch = 2 * (outcome.refusedAt + 1);
            break;
        }
    }
    return true;
}

bool incurable(const PGresult* result)
{
    const char* code = result ? pq.PQresultErrorField(result, libpq::PG_DIAG_SQLSTATE) : nullptr;
    if (!code || std::strlen(code) != 5)
        return false;
    const auto is = [code](const char* c) { return std::strcmp(code, c) == 0; };
    const auto inClass = [code](const char* c) { return std::strncmp(code, c, std::strlen(c)) == 0; };
    if (inClass("53")) // out of memory and a limit a smaller statement may stay under are curable
        return !is("53200") && !is("53400");
    return inClass("08")     // connection exception
        || is("25006")       // read-only transaction
        || is("42501")       // insufficient privilege
        || inClass("57P");   // the server shuts down, the database went away
}

void lostPart(PostgresWriter& w, PostgresWriterRun& run, const HeldRows::Pending* rows, int count)
{
    for (int i = 0; i < count; ++i)
        HeldRows::setStatus(rows[i].row, cells::StatusError);
    reportLostAnswer(w, run, rows[0].number, rows[count - 1].number);
}

int copyLineOf(const QString& reason)
{
    // The first ", line N" after "COPY ": the row's text may follow it.
    static const QRegularExpression line(QStringLiteral("COPY [^\\n]*?, line (\\d+)"));
    const QRegularExpressionMatch m = line.match(reason);
    if (!m.hasMatch())
        return -1;
    bool ok = false;
    const int number = m.captured(1).toInt(&ok);
    return ok && number >= 1 ? number - 1 : -1;
}

} // namespace pgwriter
