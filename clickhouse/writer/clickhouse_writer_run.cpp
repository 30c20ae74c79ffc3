#include "clickhouse_writer.h"

#include "clickhouse/clickhouse_defaults.h"
#include "clickhouse/clickhouse_names.h"
#include "clickhouse/transport/http_address.h"
#include "clickhouse/transport/url_encode.h"

#include "common/cells.h"
#include "common/column_names.h"
#include "common/run_failure.h"
#include "common/run_settings.h"
#include "common/writer_input.h"
#include "host/main_ui.h"
#include "host/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Short options: no URL globbing, silent.
const char* const kCurlOptions = "-gs";

// Rows in one batch at most, so that counts of rows stay within an int;
// a fuller batch is sent.
constexpr int kMaxBatchRows = 1 << 30;

// What emitHeld() returns when nothing was left to pass on.
constexpr char kGoOn = 2;

QStringList insertArguments()
{
    return {QString::fromLatin1(kCurlOptions), QStringLiteral("--data-binary"), QStringLiteral("@-")};
}

} // namespace

int ClickHouseWriter::init()
{
    close();
    curl.program = curlProgramPath.isEmpty() ? defaultCurlProgram() : curlProgramPath;
    testIndex = -1;
    stopAsked = false;
    inputRows = 0;
    return 0;
}

void ClickHouseWriter::setComputeFunction()
{
    computeFunction = static_cast<ComputeFunction>(&ClickHouseWriter::firstRow);
}

int ClickHouseWriter::close()
{
    // The host may end a stopped run while a batch is on its way: its
    // answer still tells whether it was stored (a second stop ends the wait).
    finishFlight();
    sender.stop();
    curl.reset();
    describer.reset();
    statementHeader.clear();
    columns.clear();
    fieldWriters.clear();
    for (WriterBatchBuffer& buffer : buffers)
        buffer.release();
    filling = 0;
    batch = batchPos = batchEnd = nullptr;
    batchLines = 0;
    for (HeldRows& h : held)
        h.clear();
    heldPool.release();
    fillHeld = 0;
    flightHeld = -1;
    emitCount = emitIndex = 0;
    doneAfterEmit = false;
    ending = false;
    heldShape.close();
    return 0;
}

void ClickHouseWriter::wakeAll()
{
    // A batch on its way may be stored already: the first stop waits for
    // the server's answer, a second one ends the request at once.
    if (stopAsked.exchange(true))
        curl.cancel();
    else
        warnWaitingForAnswer();
    // Nothing was sent yet while the table's description is asked for.
    describer.cancel();
}

bool ClickHouseWriter::stopping() const
{
    return stopAsked.load(std::memory_order_relaxed) ||
           (globalParameters && globalParameters->runStatus.load(std::memory_order_relaxed) != GlobalParameters::Running);
}

void ClickHouseWriter::passOn(OneRow* row, int status)
{
    setRowReadyForOutput(0);
    OneRow* out = getOutputRowForOutputPin(0);
    char** target = out->getAllColForWrite();
    const int n = row->sz();
    std::memcpy(target, row->getAllColForWrite(), sizeof(char*) * n);
    target[n] = cells::clickHouseStatus().cell(status);
}

bool ClickHouseWriter::rowSelected(OneRow* row)
{
    return rowTest.passes(row->cellArray());
}

char ClickHouseWriter::firstRow()
{
    if (stopping())
        return 1;
    OneRow* row = getNextRowFromInPin(0);
    if (!row)
        return 1;
    ++inputRows;
    if (testIndex >= 0 && !rowSelected(row)) {
        passOn(row, cells::StatusSkipped);
        return 0;
    }
    if (!writeAllRows) {
        if (!rowTest.resolve(row, testCol, testValue))
            return failRun(this, QStringLiteral("\nERROR upsertPostGre: cannot find column '") + testCol +
                                     QStringLiteral("' to test\n"));
        testIndex = rowTest.column();
    }
    OneRow* out = getOutputRowForOutputPin(0);
    out->copyFrom(row);
    out->setNumberOfColumns(row->sz() + 1);
    out->setColName(row->sz(), statusName);
    if (testIndex >= 0)
        out->setSortInfos(QList<SortInfo>());
    if (testIndex >= 0 && !rowSelected(row)) {
        passOn(row, cells::StatusSkipped);
        return 0;
    }
    if (!prepareRun(row))
        return 1;
    computeFunction = static_cast<ComputeFunction>(&ClickHouseWriter::nextRow);
    const char r = takeRow(row);
    return r == kGoOn ? nextRow() : r;
}

// Checks the settings against the first selected row and prepares the run;
// false when it failed (logged).
bool ClickHouseWriter::prepareRun(OneRow* row)
{
    if (bufferSize < 1 || bufferSize > kWriterMaxBufferSize) {
        failRun(this, QStringLiteral("ERROR: bufferSize must be between 1 and %1 (MB), not %2.")
                          .arg(kWriterMaxBufferSize)
                          .arg(bufferSize));
        return false;
    }
    RunSettings settings(this);
    const QString address = settings.text(url);
    if (settings.refused())
        return false;
    const QString addressProblem = httpAddressProblem(address);
    if (!addressProblem.isEmpty()) {
        failRun(this, QStringLiteral("ERROR: ") + addressProblem + QLatin1Char('.'));
        return false;
    }
    const QStringList chosen = writeAllColumns ? QStringList() : settings.columns(updateCols);
    tableName = settings.text(table);
    const QString user = settings.text(login);
    const QString secret = settings.secret(password);
    closingStatement = runSQLClose ? settings.text(SQLClose) : QString();
    if (settings.refused())
        return false;
    if (!resolveColumns(row, chosen))
        return false;
    if (tableName.isEmpty()) {
        failRun(this, QStringLiteral("An error occurred while initializing the Action upsertPostGre:\n"
                                     "The TableName is empty."));
        return false;
    }
    if (!isTableReference(tableName)) {
        failRun(this, QStringLiteral("ERROR: the table '%1' is not a table name (a name or database.name, each "
                                     "part plain or quoted).")
                          .arg(tableName));
        return false;
    }
    batchLines = 0;
    fieldWriters.clear();
    textPositions.clear();
    compositePositions.clear();
    described = false;
    for (int index : columns) {
        fieldWriters.append(fieldWriterForMeta(row->getMetaType(index).type));
        if (fieldWriters.last() == writeTextField)
            textPositions.append(fieldWriters.size() - 1);
    }
    curl.headerLines = curlHeaderLines(authenMode, user, secret);
    curl.extraArguments = curlParam.isEmpty() ? QStringList() : commandLineToSL(curlParam);
    curl.retry = retry;
    serverUrl = httpAddress(address);
    insertUrl = serverUrl + QStringLiteral("/?query=");

    QString statement = QStringLiteral("INSERT INTO ") + tableName + QStringLiteral(" (");
    for (int i = 0; i < columns.size(); ++i) {
        if (i)
            statement += QLatin1Char(',');
        statement += quoteClickHouseIdentifier(row->colName(columns[i]));
    }
    statement += QStringLiteral(") FORMAT TabSeparated\n");
    statementHeader = statement.toUtf8();

    const size_t size = static_cast<size_t>(bufferSize) << 20;
    for (WriterBatchBuffer& buffer : buffers) {
        if (!buffer.allocate(statementHeader, size)) {
            failRun(this, QStringLiteral("ERROR: not enough memory for a batch buffer of %1 MB").arg(bufferSize));
            return false;
        }
    }
    filling = 0;
    batch = buffers[0].lines();
    batchPos = batch;
    batchEnd = batch + buffers[0].room();
    heldShape.init(row);
    for (HeldRows& h : held)
        h.clear();
    fillHeld = 0;
    flightHeld = -1;
    emitCount = emitIndex = 0;
    doneAfterEmit = false;
    ending = false;
    return true;
}

bool ClickHouseWriter::resolveColumns(OneRow* row, const QStringList& chosen)
{
    columns.clear();
    QStringList names;
    if (writeAllColumns) {
        names = row->getColNamesDeep();
        if (!acceptColumnNames(allowStrangeChars, names)) {
            markRunFailed(this);
            return false;
        }
    } else {
        names = chosen;
        if (!acceptColumnNames(allowStrangeChars, names)) {
            markRunFailed(this);
            return false;
        }
    }
    // The statement needs at least one column.
    if (names.isEmpty()) {
        failRun(this, QStringLiteral("ERROR: no column to insert?"));
        return false;
    }
    // The server would take one of the values only.
    const QString twice = firstDuplicate(names);
    if (!twice.isNull()) {
        failRun(this, QStringLiteral("ERROR: column '%1' is named twice: each column can be written once only.\n")
                          .arg(twice));
        return false;
    }
    if (writeAllColumns) {
        for (int i = 0; i < names.size(); ++i)
            columns.append(i);
        return true;
    }
    for (const QString& name : names) {
        const int index = row->getIndexOfColumn(name);
        if (index < 0) {
            failRun(this, QStringLiteral("ERROR: column '%1' not found.\n").arg(name));
            return false;
        }
        columns.append(index);
    }
    return true;
}

char ClickHouseWriter::nextRow()
{
    clearSpent();
    if (emitIndex < emitCount || doneAfterEmit) {
        const char r = emitHeld();
        if (r != kGoOn)
            return r;
    }
    if (stopping())
        return stopRun();
    if (ending)
        return finishEnding();
    for (;;) {
        OneRow* row = getNextRowFromInPin(0);
        const writerinput::Step step = writerinput::next(*this, row, stopAsked.load(std::memory_order_relaxed));
        if (step == writerinput::Step::Abandoned)
            return stopRun();
        if (step == writerinput::Step::End)
            return endOfInput();
        ++inputRows;
        const char r = takeRow(row);
        if (r != kGoOn)
            return r;
        if (stopping())
            return stopRun();
    }
}

// Puts the row into the batch being filled (or passes it on at once when it
// is left out and no row before it waits). Returns kGoOn to read on, or what
// the routine returns.
char ClickHouseWriter::takeRow(OneRow* row)
{
    const char* const* cellArray = row->getAllColForWrite();
    if (testIndex >= 0 && !rowSelected(row)) {
        HeldRows& h = held[fillHeld];
        if (h.count() == 0 && flightHeld < 0) {
            passOn(row, cells::StatusSkipped);
            return 0;
        }
        // In input order, after the rows before it.
        if (!h.add(heldShape, cellArray, cells::StatusSkipped)) {
            failRun(this, QStringLiteral("ERROR: out of memory while holding input row %1").arg(inputRows));
            return endWithHeldRows(nullptr);
        }
        // Many left-out rows while a batch fills: send it rather than hold
        // them all.
        if (batchLines > 0 && (h.bytes() > (size_t(bufferSize) << 21) || h.count() >= kMaxBatchRows))
            return batchFull(nullptr);
        return kGoOn;
    }
    if (!prepareComposites(row))
        return endWithHeldRows(row);
    for (;;) {
        if (formatRow(row)) {
            if (!holdRow(cellArray))
                return endWithHeldRows(nullptr);
            return held[fillHeld].count() >= kMaxBatchRows ? batchFull(nullptr) : kGoOn;
        }
        if (!buffers[filling].grow())
            return batchFull(row);
        batchEnd = batch + buffers[filling].room();
    }
}

// Keeps a copy of the row that went into the batch being filled; false
// when memory is exhausted (logged).
bool ClickHouseWriter::holdRow(const char* const* cellArray)
{
    HeldRows& h = held[fillHeld];
    if (!h.add(heldShape, cellArray)) {
        failRun(this, QStringLiteral("ERROR: out of memory while holding input row %1").arg(inputRows));
        return false;
    }
    if (batchLines++ == 0)
        h.firstRow = inputRows;
    h.lastRow = inputRows;
    return true;
}

// Writes the row's line at the write position; false, writing nothing, when
// it does not fit.
bool ClickHouseWriter::formatRow(OneRow* row)
{
    char* const* cellArray = row->getAllColForWrite();
    const int n = columns.size();
    char* const mark = batchPos;
    bool fits = fieldWriters[0](cellArray[columns[0]], batchPos, batchEnd);
    for (int i = 1; i < n && fits; ++i) {
        if (batchEnd - batchPos < 4) {
            fits = false;
            break;
        }
        *batchPos++ = '\t';
        fits = fieldWriters[i](cellArray[columns[i]], batchPos, batchEnd);
    }
    if (fits && batchEnd - batchPos >= 2) {
        *batchPos++ = '\n';
        return true;
    }
    batchPos = mark;
    return false;
}

// The batch being filled cannot take row (null: none): it goes out once the
// batch before has, whose rows are then passed on.
char ClickHouseWriter::batchFull(OneRow* row)
{
    if (batchLines == 0) {
        // The batch before still goes out whole, as if sent at once.
        if (finishFlight())
            failRun(this, QStringLiteral("ERROR: buffer too small"));
        return endWithHeldRows(row);
    }
    // A stop while the batch before was on its way sends no other.
    if (!finishFlight() || stopping() || !startSend())
        return endWithHeldRows(row);
    if (row) {
        const char* const* cellArray = row->getAllColForWrite();
        for (;;) {
            if (formatRow(row)) {
                if (!holdRow(cellArray))
                    return endWithHeldRows(nullptr);
                break;
            }
            if (!buffers[filling].grow()) {
                if (finishFlight())
                    failRun(this, QStringLiteral("ERROR: buffer too small"));
                return endWithHeldRows(row);
            }
            batchEnd = batch + buffers[filling].room();
        }
    }
    return emitHeld();
}

// Hands the filled buffer to the sender and goes on with the other one; no
// send may be under way. False when it failed (logged).
bool ClickHouseWriter::startSend()
{
    WriterBatchBuffer& full = buffers[filling];
    if (full.file() >= 0 && !full.seal(size_t(batchPos - batch))) {
        failRun(this, QStringLiteral("ERROR: cannot prepare the batch: %1")
                          .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    {
        QMutexLocker lock(&flightMutex);
        flightOn = true;
        flightWarned = false;
        flightFirst = held[fillHeld].firstRow;
        flightLast = held[fillHeld].lastRow;
    }
    sender.start(globalParameters, insertUrl, insertArguments(), statementHeader, batch, batchPos - batch,
                 full.file());
    flightHeld = fillHeld;
    fillHeld = freeHeld();
    if (held[fillHeld].spent)
        held[fillHeld].clear();
    filling ^= 1;
    WriterBatchBuffer& next = buffers[filling];
    batch = next.lines();
    batchPos = batch;
    batchEnd = batch + next.room();
    batchLines = 0;
    if (next.file() >= 0 && !next.reopen()) {
        failRun(this, QStringLiteral("ERROR: not enough memory for a batch buffer of %1 MB").arg(bufferSize));
        return false;
    }
    batchEnd = batch + next.room();
    return true;
}

// The rows passed on before this call are no longer read: their blocks
// take the rows of the next batch.
void ClickHouseWriter::clearSpent()
{
    for (HeldRows& h : held) {
        if (h.spent)
            h.clear();
    }
}

int ClickHouseWriter::freeHeld() const
{
    for (int i = 0; i < 3; ++i) {
        bool queued = false;
        for (int q = emitIndex; q < emitCount; ++q)
            queued = queued || emitQueue[q] == i;
        if (i != fillHeld && i != flightHeld && !queued)
            return i;
    }
    return fillHeld; // not reached: three copies suffice
}

void ClickHouseWriter::queueEmit(int h)
{
    if (emitIndex == emitCount)
        emitIndex = emitCount = 0;
    emitQueue[emitCount++] = h;
}

// The run ends: the rows of the batch on its way get what its send came to,
// the rows of the batch being filled and the current row (if any) did not go
// out ("ERROR"); they are all passed on, then the routine returns 1.
char ClickHouseWriter::endWithHeldRows(OneRow* current)
{
    finishFlight();
    HeldRows& h = held[fillHeld];
    if (h.spent)
        h.clear();
    h.setPendingStatus(heldShape, cells::StatusError);
    if (current && !h.add(heldShape, current->getAllColForWrite(), cells::StatusError))
        failRun(this, QStringLiteral("ERROR: out of memory while holding input row %1").arg(inputRows));
    queueEmit(fillHeld);
    doneAfterEmit = true;
    return emitHeld();
}

// The last batch goes out after the one before, whose rows are passed on
// meanwhile.
char ClickHouseWriter::endOfInput()
{
    if (!finishFlight() || stopping())
        return endWithHeldRows(nullptr);
    if (batchLines > 0 && !startSend())
        return endWithHeldRows(nullptr);
    ending = true;
    const char r = emitHeld();
    return r == kGoOn ? finishEnding() : r;
}

// The last batch has been answered for: its rows, and rows left out after
// it, are passed on; then the closing statement runs when all went well.
char ClickHouseWriter::finishEnding()
{
    const bool sent = finishFlight();
    if (held[fillHeld].count() > 0)
        queueEmit(fillHeld);
    // A failed closing statement is logged and marks the run failed.
    if (sent && !stopping())
        static_cast<void>(sendClosingStatement());
    doneAfterEmit = true;
    return emitHeld();
}

char ClickHouseWriter::stopRun()
{
    return endWithHeldRows(nullptr);
}

// Passes on the next held row of the queue; at the end of the queue, ends
// the run when asked to, or returns kGoOn.
char ClickHouseWriter::emitHeld()
{
    char** out = getOutputRowForOutputPin(0)->getAllColForWrite();
    while (emitIndex < emitCount) {
        HeldRows& h = held[emitQueue[emitIndex]];
        int status;
        if (h.next(heldShape, out, &status)) {
            out[heldShape.columnCount()] = cells::clickHouseStatus().cell(status);
            setRowReadyForOutput(0);
            if (h.atEnd()) {
                h.spent = true;
                ++emitIndex;
            }
            return 0;
        }
        h.spent = true;
        ++emitIndex;
    }
    emitCount = emitIndex = 0;
    if (doneAfterEmit) {
        close();
        return 1;
    }
    return kGoOn;
}

bool ClickHouseWriter::sendClosingStatement()
{
    if (!runSQLClose)
        return true;
    QString statement = closingStatement;
    statement.replace(QStringLiteral("<table>"), tableName.trimmed());
    // An empty body makes it a POST: the server runs no other statement
    // than SELECT for a GET.
    const QStringList arguments{QString::fromLatin1(kCurlOptions), QStringLiteral("--data-binary"),
                                QString(QLatin1String(""))};
    return curl.request(this, serverUrl + QStringLiteral("/?query=") + urlEncode(statement), arguments, false);
}
