// The writer's run: init, close, the first routine (startWrite) and what the
// execution families share.
#include "postgres_writer.h"

#include "postgres/libpq_engine.h"
#include "postgres/libpq_result.h"
#include "postgres/postgres_connection.h"
#include "writer_run.h"

#include "common/cells.h"
#include "common/run_failure.h"
#include "common/run_settings.h"
#include "common/writer_input.h"
#include "host/main_ui.h"

#include <algorithm>
#include <memory>

using namespace pgwriter;

namespace {

char startWrite(PostgresWriter& w, PostgresWriterRun& run);

} // namespace

int PostgresWriter::init()
{
    close();
    stop.reset();
    run = std::make_unique<PostgresWriterRun>();
    if (!openLibpqEngine()) {
        markRunFailed(this);
        return 1;
    }
    return 0;
}

void PostgresWriter::setComputeFunction()
{
    if (!run)
        run = std::make_unique<PostgresWriterRun>();
    run->routine = startWrite;
    computeFunction = static_cast<ComputeFunction>(&PostgresWriter::step);
}

char PostgresWriter::step()
{
    const char result = run->routine(*this, *run);
    if (result == 0 || !run->failed)
        return result;
    return endFailedRun(*this, *run);
}

int PostgresWriter::close()
{
    if (!run)
        return 0;
    stop.disarm();
    // An open transaction ends with the connection: rolled back.
    reportRolledBack(*this, *run);
    if (run->conn) {
        pq.PQsetnonblocking(run->conn.get(), 0);
        run->conn.reset();
    }
    run->rowWriter.close();
    run.reset();
    return 0;
}

void PostgresWriter::wakeAll()
{
    // A statement the server works on, or a wait on a server that does not
    // answer, ends at once.
    stop.request();
}

PostgresWriter::~PostgresWriter()
{
    close();
}

namespace pgwriter {

bool stopping(const PostgresWriter& w)
{
    return w.stop.requested() || (w.globalParameters && w.globalParameters->runStatus != GlobalParameters::Running);
}

char writerFailed(PostgresWriter& w, const QString& text)
{
    if (stopping(w))
        return 1;
    if (w.run)
        w.run->failed = true;
    return failRun(&w, text);
}

bool rowPassesTest(PostgresWriter& w, PostgresWriterRun& run, const OneRow* row)
{
    return run.testColumn < 0 || run.rowTest.passes(row->cellArray());
}

void passOn(PostgresWriter& w, PostgresWriterRun& run, OneRow* row, int status)
{
    char** out = w.getOutputRowForOutputPin(0)->getAllColForWrite();
    char** in = row->getAllColForWrite();
    std::copy(in, in + run.inputColumns, out);
    if (run.statusColumn)
        out[run.inputColumns] = cells::postgresStatus().cell(status);
    w.setRowReadyForOutput(0);
}

bool emitNext(PostgresWriter& w, PostgresWriterRun& run)
{
    char** out = w.getOutputRowForOutputPin(0)->getAllColForWrite();
    int status;
    if (!run.arenas[run.emitting].next(run.rowWriter, out, &status))
        return false;
    if (run.statusColumn)
        out[run.inputColumns] = cells::postgresStatus().cell(status);
    w.setRowReadyForOutput(0);
    return true;
}

void passedOnUncommitted(PostgresWriterRun& run, qint64 first, qint64 count)
{
    if (count <= 0)
        return;
    if (run.uncommittedRows == 0)
        run.uncommittedFirst = first;
    run.uncommittedLast = first + count - 1;
    run.uncommittedRows += count;
}

void beginPassingOn(PostgresWriterRun& run, HeldRows& arena)
{
    arena.rewind();
    // Blocks are passed on before their transaction commits.
    if (!run.statusColumn && run.rowsSinceCommit > 0)
        passedOnUncommitted(run, arena.firstRow, arena.count());
}

void reportRolledBack(PostgresWriter& w, PostgresWriterRun& run)
{
    if (run.statusColumn || run.uncommittedRows == 0)
        return;
    w.hasWarning = true;
    const QString rows = QStringLiteral("%1 rows passed on (input rows %2 to %3)")
                             .arg(run.uncommittedRows)
                             .arg(run.uncommittedFirst)
                             .arg(run.uncommittedLast);
    if (run.commitAnswerLost)
        MainUI::addLog(2, QStringLiteral("WARNING: upsertPostgre: no answer came for the COMMIT of the open "
                                         "transaction: %1 may have been stored or not.\n")
                              .arg(rows));
    else
        MainUI::addLog(2, QStringLiteral("WARNING: upsertPostgre: the run ended inside a transaction: %1 were "
                                         "rolled back and are not in the table.\n")
                              .arg(rows));
    run.uncommittedRows = 0;
}

char emitBlockRows(PostgresWriter& w, PostgresWriterRun& run)
{
    HeldRows& arena = run.arenas[run.emitting];
    emitNext(w, run);
    if (!arena.atEnd()) {
        run.routine = emitBlockRows;
        return 0;
    }
    if (run.ended)
        return 1;
    arena.spent = true;
    run.routine = run.saved;
    return 0;
}

namespace {

// The arena of the earliest held rows not passed on yet, or null.
HeldRows* earliestUnpassed(PostgresWriterRun& run)
{
    HeldRows* found = nullptr;
    for (HeldRows& arena : run.arenas)
        if (!arena.spent && !arena.atEnd() && (!found || arena.firstRow < found->firstRow))
            found = &arena;
    return found;
}

char passOnFailedRows(PostgresWriter& w, PostgresWriterRun& run)
{
    if (HeldRows* arena = earliestUnpassed(run)) {
        run.emitting = int(arena - run.arenas);
        emitNext(w, run);
    } else if (run.unheldRow) {
        passOn(w, run, run.unheldRow, cells::StatusError);
        run.unheldRow = nullptr;
    } else {
        return 1;
    }
    return earliestUnpassed(run) || run.unheldRow ? 0 : 1;
}

} // namespace

char endFailedRun(PostgresWriter& w, PostgresWriterRun& run)
{
    if (run.routine == passOnFailedRows)
        return 1;
    run.routine = passOnFailedRows;
    // Grouped rows carry no status: their transaction is rolled back.
    if (!run.statusColumn)
        return 1;
    // Rows with a status of their own keep it: a part run again on its own
    // was committed (auto-commit) or refused. The others were in no
    // statement that committed.
    for (HeldRows& arena : run.arenas) {
        if (arena.spent || arena.atEnd())
            continue;
        arena.blockStatus = cells::StatusError;
        arena.setPendingStatus(run.rowWriter, cells::StatusError);
    }
    // 0 lets a row the routine may have passed on with its 1 go out first.
    return earliestUnpassed(run) || run.unheldRow ? 0 : 1;
}

char endWithBlock(PostgresWriter& w, PostgresWriterRun& run)
{
    run.ended = 1;
    run.emitting = run.filling;
    beginPassingOn(run, run.arenas[run.emitting]);
    return emitBlockRows(w, run);
}

bool skipNulRow(PostgresWriter& w, PostgresWriterRun& run, int column)
{
    const QString text = QStringLiteral("Error: input row %1: the text of column '%2' holds a NUL character, which "
                                        "PostgreSQL cannot store.")
                             .arg(run.totalRows + run.arenas[run.filling].count())
                             .arg(run.inputNames.value(run.columns.value(column)));
    if (w.errorMode == 0) {
        writerFailed(w, text);
        return false;
    }
    w.hasWarning = true;
    if (run.nulReports < 50)
        MainUI::addLog(2, text + QStringLiteral(" The row is not written.\n"));
    else if (run.nulReports == 50)
        MainUI::addLog(2, QStringLiteral("More rows holding NUL characters are not reported.\n"));
    ++run.nulReports;
    return true;
}

bool skipBadValueRow(PostgresWriter& w, PostgresWriterRun& run, int column, const char* const* cells)
{
    const qint64 row = run.totalRows + run.arenas[run.filling].count() - 1;
    const int input = run.columns.value(column);
    const QString why = binaryRefusal(run.binaryFields.value(column), run.renderers.value(column), cells[input]);
    if (w.errorMode == 0) {
        writerFailed(w, QStringLiteral("Error: input row %1, column '%2': %3").arg(row).arg(run.inputNames.value(input), why));
        return false;
    }
    reportRefused(w, run, row, row, QStringLiteral("%1 (column '%2')").arg(why, run.inputNames.value(input)));
    return true;
}

void reportRefused(PostgresWriter& w, PostgresWriterRun& run, qint64 first, qint64 last, const QString& why)
{
    w.hasWarning = true;
    if (run.refusedReports < 50) {
        QString reason = why;
        if (!reason.endsWith(QLatin1Char('\n')))
            reason += QLatin1Char('\n');
        if (first == last)
            MainUI::addLog(2, QStringLiteral("Warning: row %1 was not written: %2").arg(first).arg(reason));
        else
            MainUI::addLog(2, QStringLiteral("Warning: rows %1 to %2 were not written: %3").arg(first).arg(last).arg(reason));
    } else if (run.refusedReports == 50) {
        MainUI::addLog(2, QStringLiteral("More rows that were not written are not reported.\n"));
    }
    ++run.refusedReports;
}

Collected collectBlock(PostgresWriter& w, PostgresWriterRun& run, OneRow* first, AddRow add, int endedFlag)
{
    HeldRows& arena = run.arenas[run.filling];
    if (arena.spent)
        arena.clear();
    // A block also ends when its text is large enough (text batches): the
    // server takes query strings below 1 GiB only.
    while (arena.count() < run.blockRows && run.textBuffer.size() < run.blockTextLimit) {
        if (stopping(w))
            return Collected::Stop;
        OneRow* row = first ? first : w.getNextRowFromInPin(0);
        first = nullptr;
        const writerinput::Step step = writerinput::next(w, row, w.stop.requested());
        if (step == writerinput::Step::Abandoned)
            return Collected::Stop;
        if (step == writerinput::Step::End) {
            run.ended = endedFlag;
            break;
        }
        if (!rowPassesTest(w, run, row)) {
            passOn(w, run, row, cells::StatusSkipped);
            return Collected::Skipped;
        }
        const char* const* cellArray = row->getAllColForWrite();
        if (arena.count() == 0)
            arena.firstRow = run.totalRows;
        if (!arena.add(run.rowWriter, cellArray)) {
            run.unheldRow = row;
            writerFailed(w, QStringLiteral("Error: out of memory while buffering rows."));
            return Collected::Stop;
        }
        int nulColumn = -1;
        switch (add(w, run, cellArray, &nulColumn)) {
        case Written::Done:
            ++run.sentInBlock;
            break;
        case Written::HasNul:
            arena.setLastStatus(cells::StatusError);
            if (!skipNulRow(w, run, nulColumn))
                return Collected::Stop;
            break;
        case Written::BadValue:
            arena.setLastStatus(cells::StatusError);
            if (!skipBadValueRow(w, run, nulColumn, cellArray))
                return Collected::Stop;
            break;
        case Written::NoMemory:
            writerFailed(w, QStringLiteral("Error: out of memory while building the statement text."));
            return Collected::Stop;
        }
    }
    run.totalRows += arena.count();
    return Collected::Block;
}

Collected collectStatementBlock(PostgresWriter& w, PostgresWriterRun& run, OneRow* first, AddRow add)
{
    const Collected collected = collectBlock(w, run, first, add, 1);
    if (collected == Collected::Block && run.arenas[run.filling].count() == 0) {
        // A failed commit marks the run failed; the run ends either way.
        static_cast<void>(commitWhenDue(w, run, 0, true));
        return Collected::Stop;
    }
    return collected;
}

bool connectionLost(PostgresWriterRun& run)
{
    return pq.PQstatus(run.conn.get()) != libpq::CONNECTION_OK;
}

bool answerLost(PostgresWriterRun& run, const PGresult* result)
{
    if (!run.statusColumn || !connectionLost(run))
        return false;
    // A message of the server's own (a shutdown, a terminated session) comes
    // before it ends a statement, which is then rolled back; libpq's own
    // messages about a lost session carry no SQLSTATE.
    const char* code = result ? pq.PQresultErrorField(result, libpq::PG_DIAG_SQLSTATE) : nullptr;
    return !code || !*code;
}

void reportLostAnswer(PostgresWriter& w, PostgresWriterRun& run, qint64 first, qint64 last)
{
    run.lostAnswer = true;
    w.hasWarning = true;
    MainUI::addLog(2, QStringLiteral("WARNING: upsertPostgre: no answer came for the block of input rows %1 to %2, "
                                     "which may have been stored all the same; its rows are passed on as "
                                     "\"ERROR\".\n")
                          .arg(first)
                          .arg(last));
}

void reportLostBlock(PostgresWriter& w, PostgresWriterRun& run, HeldRows& arena)
{
    arena.blockStatus = cells::StatusError;
    arena.setPendingStatus(run.rowWriter, cells::StatusError);
    reportLostAnswer(w, run, arena.firstRow, arena.firstRow + arena.count() - 1);
}

bool openTransaction(PostgresWriter& w, PostgresWriterRun& run)
{
    const PgResult result(pq.PQexec(run.conn.get(), "BEGIN;"));
    const bool begun = result.status() == libpq::PGRES_COMMAND_OK;
    if (!begun)
        writerFailed(w,
                     QStringLiteral("Error: cannot initiate transaction: %1")
                         .arg(resultText(run.conn.get(), result.get())));
    return begun;
}

bool prepareUnnamed(PostgresWriter& w, PostgresWriterRun& run, int rows, const char* message)
{
    if (rows != run.preparedRows || run.statement.isEmpty()) {
        run.statement = preparedStatement(run.family, run.table, run.quoted, run.nset, rows);
        run.preparedRows = rows;
    }
    const PgResult result(
        pq.PQprepare(run.conn.get(), "", run.statement.constData(), run.columns.size() * rows, nullptr));
    run.preparedValid = result.status() == libpq::PGRES_COMMAND_OK;
    if (!run.preparedValid)
        writerFailed(w, QString::fromLatin1(message).arg(resultText(run.conn.get(), result.get())));
    return run.preparedValid;
}

bool commitWhenDue(PostgresWriter& w, PostgresWriterRun& run, int rows, bool final)
{
    if (w.commitInterval <= 0)
        return true;
    run.rowsSinceCommit += rows;
    if (run.rowsSinceCommit < w.commitInterval && !final)
        return true;
    run.rowsSinceCommit = 0;
    PgResult result(pq.PQexec(run.conn.get(), "COMMIT;"));
    // A transaction that was not committed loses its rows: that always ends
    // the run, whatever errorMode says (grouped rows carry no status).
    if (result.status() != libpq::PGRES_COMMAND_OK) {
        const char* code = result ? pq.PQresultErrorField(result.get(), libpq::PG_DIAG_SQLSTATE) : nullptr;
        run.commitAnswerLost = connectionLost(run) && (!code || !*code);
        writerFailed(w, QStringLiteral("Error: cannot COMMIT cmd: %1").arg(resultText(run.conn.get(), result.get())));
        return false;
    }
    run.uncommittedRows = 0;
    if (final)
        return true;
    result.reset(pq.PQexec(run.conn.get(), "BEGIN;"));
    if (result.status() != libpq::PGRES_COMMAND_OK) {
        writerFailed(w,
                     QStringLiteral("Error: cannot BEGIN transaction: %1")
                         .arg(resultText(run.conn.get(), result.get())));
        return false;
    }
    // The simple query protocol drops the unnamed statement: prepare it again.
    if (!run.parameters.isEmpty() && run.preparedRows > 0)
        return prepareUnnamed(w, run, run.preparedRows, "Error: cannot prepare sql command(2): %1");
    return true;
}

} // namespace pgwriter

namespace {

// Marks the run failed after a message that was logged already; returns 1.
char failed(PostgresWriter& w)
{
    markRunFailed(&w);
    return 1;
}

char startWrite(PostgresWriter& w, PostgresWriterRun& run)
{
    OneRow* row = w.getNextRowFromInPin(0);
    if (!row)
        return 1;
    if (run.testColumn >= 0) {
        // An earlier call shaped the output and left a row out.
        if (!rowPassesTest(w, run, row)) {
            passOn(w, run, row, cells::StatusSkipped);
            return 0;
        }
    } else {
        if (!w.writeAllRows) {
            if (!run.rowTest.resolve(row, w.testCol, w.testValue))
                return writerFailed(w, QStringLiteral("\nERROR upsertPostGre: cannot find column '") + w.testCol
                                       + QStringLiteral("' to test\n"));
            run.testColumn = run.rowTest.column();
        }
        OneRow* out = w.getOutputRowForOutputPin(0);
        out->copyFrom(row);
        run.inputColumns = row->sz();
        run.statusColumn = w.commitInterval == 0;
        if (run.statusColumn) {
            out->setNumberOfColumns(run.inputColumns + 1);
            out->setColName(run.inputColumns, w.statusName);
        }
        if (run.testColumn >= 0 && w.rowSetBufferSize >= 2)
            out->setSortInfos(QList<SortInfo>());
        if (!rowPassesTest(w, run, row)) {
            passOn(w, run, row, cells::StatusSkipped);
            return 0;
        }
    }

    RunSettings settings(&w);
    const QStringList keys = settings.columns(w.keyCols);
    const QStringList updates = settings.columns(w.updateCols);
    const QString table = settings.text(w.table);
    if (settings.refused())
        return failed(w);
    run.family = familyOf(w.operation);
    if (run.family == Family::None)
        return writerFailed(w, QStringLiteral("Error: operation %1 is not known.").arg(w.operation));
    run.inputNames = row->getColNamesDeep();
    ColumnChoice choice;
    if (!resolveColumns(run.family, w.writeAllColumns, w.allowStrangeChars, run.inputNames, keys, updates, &choice))
        return failed(w);
    run.columns = choice.indexes;
    run.nset = choice.nset;

    if (table.isEmpty())
        return writerFailed(w, QStringLiteral("An error occurred while initializing the Action upsertPostGre:\n"
                                              "The TableName is empty."));
    // The name goes into the SQL as written: only a table reference may.
    if (!isTableReference(table))
        return writerFailed(w, QStringLiteral("An error occurred while initializing the Action upsertPostGre:\n"
                                              "The TableName '%1' is not a table reference: one to three names "
                                              "joined by '.', each plain (letters, digits, '_', '$') or in double "
                                              "quotes.")
                                   .arg(table));
    run.table = table.toUtf8();
    run.quoted = quotedNames(choice.names);

    PostgresLogin login;
    login.host = w.host;
    login.port = w.port;
    login.db = w.db;
    login.login = w.login;
    login.password = w.password;
    if (!connectWriter(&w, settings, login, &run.conn))
        return 1;
    // A stop that came while connecting ends the run before anything is sent.
    if (!w.stop.arm(run.conn.get(), ConnectionStop::Cut::AtSecondStop) || stopping(w))
        return 1;

    for (int index : run.columns)
        run.renderers.append(rendererOfMeta(row->getMetaType(index).type));
    run.rowWriter.init(row);
    run.retryCells.resize(size_t(run.inputColumns));
    run.blockRows = std::max(1, w.rowSetBufferSize);

    const PgOperation operation = pgOperation(w.operation);
    switch (formOf(operation)) {
    case PgForm::Copy:
    case PgForm::BinaryCopy:
        return startCopy(w, run, row);
    case PgForm::Parameters:
        // Blocks of keyed rows go as one statement over arrays.
        if (operation == PgOperation::Update || operation == PgOperation::Delete)
            return run.blockRows > 1 ? startKeyedBlocks(w, run, row) : startPrepared(w, run, row);
        return startPrepared(w, run, row);
    case PgForm::Text:
        break;
    }
    return startText(w, run, row);
}

} // namespace
