// Prepared operations (2, 4, 6, 8): one execution per row, or one per block
// of rows with a statement prepared for the block.
#include "postgres_writer.h"

#include "postgres/libpq_engine.h"
#include "postgres/libpq_result.h"
#include "postgres/postgres_connection.h"
#include "writer_retry.h"
#include "writer_run.h"

#include "common/cells.h"
#include "common/run_failure.h"
#include "common/writer_input.h"
#include "host/main_ui.h"

using namespace pgwriter;

namespace {

// PQftype reports this type for the columns whose numbers startPrepared sends in binary, 8 bytes
// each.
constexpr Oid kFloat8 = 701;
// libpq ignores the length of text parameters.
constexpr int kTextLength = 0x10000000;

// Converts the row's cells into the parameter slotCount after the previous row's.
Written addParameters(PostgresWriter&, PostgresWriterRun& run, const char* const* cellArray, int* nulColumn)
{
    // run.values is one flat array and parameterIndex is where this row starts: with 3 columns,
    // the third row fills slots 6 to 8. The index moves only after the whole row is converted, so
    // a row that stops halfway has its slots overwritten by the next one.
    const int n = run.columns.size();
    for (int i = 0; i < n; ++i) {
        Written r = convertParameter(run.parameters[i], cellArray[run.columns[i]], run.parameterArena,
                                     &run.values[size_t(run.parameterIndex + i)]);
        // The column handed back is a position in run.columns, not the index of the input cell.
        if (r != Written::Done) {
            *nulColumn = i;
            return r;
        }
    }
    run.parameterIndex += n;
    return Written::Done;
}

// Status of an execution in auto-commit; -1 after a failure that ends the
// run. A refused block keeps the server's reason for the retry.
int executionStatus(PostgresWriter& w, PostgresWriterRun& run, const PgResult& result, bool single, qint64 row)
{
    if (result.status() == libpq::PGRES_COMMAND_OK)
        return single && pq.PQcmdTuples(result.get())[0] == '0' ? 5 : cells::StatusOk;
    // A lost connection fails every later row, and so does a reason no
    // smaller block cures: it ends the run. So does a single row inside a
    // transaction, which loses the transaction.
    if (w.errorMode == 0 || (single && !run.statusColumn) || connectionLost(run) || incurable(result.get())) {
        writerFailed(w, QStringLiteral("Error: cannot exec SQL cmd: %1").arg(resultText(run.conn.get(), result.get())));
        return -1;
    }
    if (single)
        reportRefused(w, run, row, row, resultText(run.conn.get(), result.get()));
    else
        run.retryReason = resultText(run.conn.get(), result.get());
    return cells::StatusError;
}

PgResult execute(PostgresWriterRun& run)
{
    return PgResult(pq.PQexecPrepared(run.conn.get(), "", run.parameterIndex, run.values.data(), run.lengths.data(),
                                      run.formats.data(), 1));
}

// The run failed on row (not a stop): it is passed on as "ERROR", the last
// row of the run.
char failedRow(PostgresWriter& w, PostgresWriterRun& run, OneRow* row)
{
    if (run.failed && run.statusColumn)
        passOn(w, run, row, cells::StatusError);
    return 1;
}

char singleRow(PostgresWriter& w, PostgresWriterRun& run, OneRow* row)
{
    const writerinput::Step step = writerinput::next(w, row, w.stop.requested());
    // An open transaction is left uncommitted: close rolls it back.
    if (step == writerinput::Step::Abandoned)
        return 1;
    if (step == writerinput::Step::End) {
        run.ended = 1;
        // A failed commit marks the run failed; the run ends either way.
        static_cast<void>(commitWhenDue(w, run, 0, true));
        return 1;
    }
    if (!rowPassesTest(w, run, row)) {
        passOn(w, run, row, cells::StatusSkipped);
        return 0;
    }
    run.parameterIndex = 0;
    ++run.totalRows;
    int nulColumn = -1;
    int status = cells::StatusOk;
    switch (addParameters(w, run, row->getAllColForWrite(), &nulColumn)) {
    case Written::NoMemory:
    case Written::BadValue: // not made by parameters
        writerFailed(w, QStringLiteral("Error: out of memory while converting parameters."));
        return failedRow(w, run, row);
    case Written::HasNul:
        if (!skipNulRow(w, run, nulColumn))
            return failedRow(w, run, row);
        status = cells::StatusError;
        break;
    case Written::Done: {
        const PgResult result = execute(run);
        if (answerLost(run, result.get())) {
            // The server may have stored the row: it ends the run as "ERROR".
            writerFailed(w,
                         QStringLiteral("Error: cannot exec SQL cmd: %1")
                             .arg(resultText(run.conn.get(), result.get())));
            reportLostAnswer(w, run, run.totalRows - 1, run.totalRows - 1);
            passOn(w, run, row, cells::StatusError);
            return 1;
        }
        status = executionStatus(w, run, result, true, run.totalRows - 1);
        if (status < 0)
            return failedRow(w, run, row);
        break;
    }
    }
    passOn(w, run, row, status);
    run.parameterIndex = 0;
    run.parameterArena.reset();
    // The row is passed on before its transaction commits.
    if (!run.statusColumn)
        passedOnUncommitted(run, run.totalRows - 1, 1);
    return commitWhenDue(w, run, 1, false) ? 0 : 1;
}

char nextSingleRow(PostgresWriter& w, PostgresWriterRun& run)
{
    return singleRow(w, run, w.getNextRowFromInPin(0));
}

// Runs rows of a refused block again in a statement prepared for them.
PartOutcome preparedPart(PostgresWriter& w, PostgresWriterRun& run, const HeldRows::Pending* rows, int count)
{
    PartOutcome outcome;
    outcome.kind = PartOutcome::Critical;
    run.parameterIndex = 0;
    run.parameterArena.reset();
    for (int i = 0; i < count; ++i) {
        HeldRows::cellsOf(run.rowWriter, rows[i].row, run.retryCells.data());
        int nulColumn = -1;
        if (addParameters(w, run, run.retryCells.data(), &nulColumn) != Written::Done) {
            writerFailed(w, QStringLiteral("Error: out of memory while converting parameters."));
            return outcome;
        }
    }
    if ((count != run.preparedRows || !run.preparedValid)
        && !prepareUnnamed(w, run, count, "Error: cannot prepare sql command: %1"))
        return outcome;
    const PgResult result = execute(run);
    if (result.status() == libpq::PGRES_COMMAND_OK) {
        for (int i = 0; i < count; ++i)
            HeldRows::setStatus(rows[i].row, cells::StatusOk);
        outcome.kind = PartOutcome::Written;
    } else if (connectionLost(run) || incurable(result.get())) {
        writerFailed(w, QStringLiteral("Error: cannot exec SQL cmd: %1").arg(resultText(run.conn.get(), result.get())));
        if (answerLost(run, result.get()))
            lostPart(w, run, rows, count);
    } else {
        outcome.kind = PartOutcome::Refused;
        outcome.reason = resultText(run.conn.get(), result.get());
    }
    run.parameterIndex = 0;
    run.parameterArena.reset();
    return outcome;
}

char block(PostgresWriter& w, PostgresWriterRun& run, OneRow* first)
{
    switch (collectStatementBlock(w, run, first, addParameters)) {
    case Collected::Skipped:
        return 0;
    case Collected::Stop:
        return 1;
    case Collected::Block:
        break;
    }
    HeldRows& arena = run.arenas[run.filling];
    if (run.sentInBlock > 0) {
        if ((run.sentInBlock != run.preparedRows || !run.preparedValid)
            && !prepareUnnamed(w, run, run.sentInBlock, "Error: cannot prepare sql command: %1"))
            return 1;
        if (run.savepoints && !markSavepoint(w, run))
            return 1;
        const PgResult result = execute(run);
        if (answerLost(run, result.get())) {
            writerFailed(w,
                         QStringLiteral("Error: cannot exec SQL cmd: %1")
                             .arg(resultText(run.conn.get(), result.get())));
            reportLostBlock(w, run, arena);
            return endWithBlock(w, run);
        }
        const int status = executionStatus(w, run, result, false, arena.firstRow);
        if (status < 0)
            return 1;
        arena.blockStatus = status;
        if (status == cells::StatusError) {
            // Find the rows the server refuses; the others are written.
            if (run.savepoints && !returnToSavepoint(w, run))
                return 1;
            if (!rerunInHalves(w, run, arena, preparedPart))
                return run.lostAnswer ? endWithBlock(w, run) : 1;
        }
    }
    run.parameterIndex = 0;
    run.sentInBlock = 0;
    run.parameterArena.reset();
    if (!commitWhenDue(w, run, arena.count(), run.ended != 0))
        return 1;
    run.emitting = run.filling;
    beginPassingOn(run, arena);
    return emitBlockRows(w, run);
}

char nextBlock(PostgresWriter& w, PostgresWriterRun& run)
{
    return block(w, run, nullptr);
}

} // namespace

namespace pgwriter {

char startPrepared(PostgresWriter& w, PostgresWriterRun& run, OneRow* first)
{
    // Column types: a float8 column fed with numbers takes them in binary.
    const QByteArray discovery = typeDiscoveryStatement(run.table, run.quoted);
    PgResult result(pq.PQexec(run.conn.get(), discovery.constData()));
    if (result.status() != libpq::PGRES_TUPLES_OK) {
        writerFailed(w,
                     QStringLiteral("Error: cannot get column's types (Oid): %1")
                         .arg(resultText(run.conn.get(), result.get())));
        return 1;
    }
    const int n = run.columns.size();
    for (int i = 0; i < n; ++i) {
        switch (run.renderers[i]) {
        case Renderer::Number:
            run.parameters.append(pq.PQftype(result.get(), i) == kFloat8 ? Parameter::BinaryFloat8
                                                                          : Parameter::NumberText);
            break;
        case Renderer::Integer:
            run.parameters.append(Parameter::IntegerText);
            break;
        case Renderer::Text:
            run.parameters.append(Parameter::Text);
            break;
        }
    }
    result.reset();

    // One statement takes at most 65535 parameters: larger blocks are cut.
    const int rows = preparedBlockRows(run.blockRows, n);
    if (rows < run.blockRows) {
        MainUI::addLog(3, QStringLiteral("Block size lowered from %1 to %2 rows: a statement takes at most %3 "
                                         "parameters (%4 a row).")
                              .arg(run.blockRows)
                              .arg(rows)
                              .arg(kMaxParameters)
                              .arg(n));
        run.blockRows = rows;
    }
    const size_t slotCount = size_t(n) * size_t(run.blockRows);
    run.values.assign(slotCount, nullptr);
    run.lengths.resize(slotCount);
    run.formats.resize(slotCount);
    for (size_t s = 0; s < slotCount; ++s) {
        bool binary = run.parameters[int(s % size_t(n))] == Parameter::BinaryFloat8;
        run.lengths[s] = binary ? 8 : kTextLength;
        run.formats[s] = binary ? 1 : 0;
    }

    run.savepoints = w.commitInterval > 0 && w.errorMode == 1 && run.blockRows > 1;
    if (run.savepoints && !prepareSavepointStatement(w, run))
        return 1;
    if (w.commitInterval > 0 && !openTransaction(w, run))
        return 1;
    MainUI::addLog(3, QStringLiteral("About to execute:\n  ")
                          + QString::fromUtf8(preparedStatement(run.family, run.table, run.quoted, run.nset,
                                                                run.blockRows, true))
                          + QStringLiteral("\n"));
    if (!prepareUnnamed(w, run, run.blockRows, "Error: cannot prepare sql command: %1"))
        return 1;

    if (run.blockRows == 1) {
        run.routine = nextSingleRow;
        return singleRow(w, run, first);
    }
    run.filling = run.emitting = 0;
    run.saved = nextBlock;
    run.routine = nextBlock;
    return block(w, run, first);
}

} // namespace pgwriter
