/*
 * Formats input rows as TabSeparated lines and has the curl program send each full batch as an
 * INSERT while the next one fills. The first call goes to firstRow, which prepares the columns,
 * the statement and both buffers, then switches computeFunction to nextRow; both write through
 * writeRow. The pointers batch, batchPos and batchEnd refer to buffers[filling] and must move
 * together when flushBatch swaps buffers. At the end of input, nextRow sends the last lines, waits
 * for the result and runs the closing statement.
 */
#include "clickhouse_writer.h"

#include "transport/url_encode.h"

#include "common/cells.h"
#include "common/column_names.h"
#include "common/run_failure.h"
#include "host/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Short options: no URL globbing, silent.
const char* const kCurlOptions = "-gs";

} // namespace

int ClickHouseWriter::init()
{
    close();
    curl.program = curlProgramPath.isEmpty() ? defaultCurlProgram() : curlProgramPath;
    testIndex = -1;
    return 0;
}

void ClickHouseWriter::setComputeFunction()
{
    computeFunction = static_cast<ComputeFunction>(&ClickHouseWriter::firstRow);
}

int ClickHouseWriter::close()
{
    // The sender stops first, because a batch under way may still be using a buffer released
    // below.
    sender.stop();
    curl.reset();
    statementHeader.clear();
    columns.clear();
    formatters.clear();
    for (WriterBatchBuffer& buffer : buffers)
        buffer.release();
    filling = 0;
    batch = batchPos = batchEnd = nullptr;
    batchLines = 0;
    return 0;
}

void ClickHouseWriter::wakeAll()
{
    // Ends a request under way at once; the compute thread then stops.
    curl.cancel();
}

void ClickHouseWriter::passOn(OneRow* row, int status)
{
    setRowReadyForOutput(0);
    OneRow* out = getOutputRowForOutputPin(0);
    char** target = out->getAllColForWrite();
    const int n = row->sz();
    // Copies the cell pointers, not their text. With three input columns they fill target[0] to
    // target[2], and the status goes into target[3].
    std::memcpy(target, row->getAllColForWrite(), sizeof(char*) * n);
    target[n] = cells::clickHouseStatus().cell(status);
}

bool ClickHouseWriter::rowSelected(OneRow* row)
{
    // An exact comparison: "Yes" does not match "yes".
    return row->col(testIndex, scratch) == testValue;
}

char ClickHouseWriter::firstRow()
{
    OneRow* row = getNextRowFromInPin(0);
    // When the input ends before any row was selected, the run ends here, with no INSERT and no
    // closing statement.
    if (!row)
        return 1;
    // While rows are skipped, computeFunction stays on firstRow, so later calls arrive with
    // testIndex already set and the output columns in place. The rest of the set-up waits for the
    // first selected row.
    if (testIndex >= 0 && !rowSelected(row)) {
        passOn(row, cells::StatusSkipped);
        return 0;
    }
    if (!writeAllRows) {
        testIndex = row->getIndexOfColumn(testCol);
        if (testIndex < 0)
            return failRun(this, QStringLiteral("\nERROR upsertPostGre: cannot find column '") + testCol +
                                     QStringLiteral("' to test\n"));
    }
    OneRow* out = getOutputRowForOutputPin(0);
    out->copyFrom(row);
    // The extra last column holds the status that passOn fills in.
    out->setNumberOfColumns(row->sz() + 1);
    out->setColName(row->sz(), statusName);
    if (testIndex >= 0)
        out->setSortInfos(QList<SortInfo>());
    if (testIndex >= 0 && !rowSelected(row)) {
        passOn(row, cells::StatusSkipped);
        return 0;
    }
    // true means failure, which setUpColumns has already reported.
    if (setUpColumns(row))
        return 1;
    tableName = expandString(table);
    // Tested after expansion, so a variable that expands to nothing is caught too.
    if (tableName.isEmpty())
        return failRun(this, QStringLiteral("An error occurred while initializing the Action upsertPostGre:\n"
                                            "The TableName is empty."));
    batchLines = 0;
    formatters.clear();
    // Runs parallel to columns: formatters[i] writes the cell at columns[i].
    for (int index : columns)
        formatters.append(formatterForMeta(row->getMetaType(index).type));
    curl.headerLines = curlHeaderLines(authenMode, expandString(login), expandString(password));
    curl.extraArguments = curlParam.isEmpty() ? QStringList() : commandLineToSL(curlParam);
    curl.retry = retry;

    // For table t and columns id and name this gives INSERT INTO t (id,name) FORMAT TabSeparated,
    // with the names quoted. The line feed at the end matters, since the rows follow directly in
    // the request body.
    QString statement = QStringLiteral("INSERT INTO ") + tableName + QStringLiteral(" (");
    for (int i = 0; i < columns.size(); ++i) {
        if (i)
            statement += QLatin1Char(',');
        statement += quoteIdentifier(row->colName(columns[i]));
    }
    statement += QStringLiteral(") FORMAT TabSeparated\n");
    statementHeader = statement.toUtf8();

    // bufferSize of 0 or less leaves no room: the first row reports it.
    const size_t size = bufferSize > 0 ? static_cast<size_t>(bufferSize) << 20 : 0;
    for (WriterBatchBuffer& buffer : buffers) {
        if (!buffer.allocate(statementHeader, size))
            return failRun(this,
                           QStringLiteral("ERROR: not enough memory for a batch buffer of %1 MB").arg(bufferSize));
    }
    filling = 0;
    batch = buffers[0].lines();
    batchPos = batch;
    batchEnd = batch + size;

    computeFunction = static_cast<ComputeFunction>(&ClickHouseWriter::nextRow);
    // This row has already been taken from the input, so it is written now and not left to
    // nextRow.
    return writeRow(row);
}

bool ClickHouseWriter::setUpColumns(OneRow* row)
{
    columns.clear();
    if (writeAllColumns) {
        const QStringList names = row->getColNamesDeep();
        if (checkColumnNames(allowStrangeChars, names)) {
            markRunFailed(this);
            return true;
        }
        // The statement needs at least one column.
        if (names.isEmpty()) {
            failRun(this, QStringLiteral("ERROR: no column to insert?"));
            return true;
        }
        for (int i = 0; i < names.size(); ++i)
            columns.append(i);
        return false;
    }
    if (checkColumnNames(allowStrangeChars, updateCols)) {
        markRunFailed(this);
        return true;
    }
    if (updateCols.isEmpty()) {
        failRun(this, QStringLiteral("ERROR: no column to insert?"));
        return true;
    }
    // The order of updateCols decides the order in the statement: for input a, b, c and updateCols
    // c, a, columns becomes 2, 0.
    for (const QString& name : updateCols) {
        const int index = row->getIndexOfColumn(name);
        if (index < 0) {
            failRun(this, QStringLiteral("ERROR: column '%1' not found.\n").arg(name));
            return true;
        }
        columns.append(index);
    }
    return false;
}

char ClickHouseWriter::nextRow()
{
    OneRow* row = getNextRowFromInPin(0);
    if (row)
        return writeRow(row);
    // flushBatch only starts the last batch; finishSend waits for it and reports its failure. The
    // closing statement runs only when both succeed.
    if (flushBatch() || finishSend())
        return 1;
    runClosingStatement();
    close();
    return 1;
}

char ClickHouseWriter::writeRow(OneRow* row)
{
    if (testIndex >= 0 && !rowSelected(row)) {
        passOn(row, cells::StatusSkipped);
        return 0;
    }
    char* const* cellArray = row->getAllColForWrite();
    const int n = columns.size();
    // Runs at most twice: the line is tried in the space left, then once more in an empty buffer
    // after a flush.
    for (;;) {
        char* const mark = batchPos;
        bool full = formatters[0](cellArray[columns[0]], batchPos, batchEnd);
        for (int i = 1; i < n && !full; ++i) {
            // Room is checked before the tab is written, so the write stays below batchEnd.
            if (batchEnd - batchPos < 4) {
                full = true;
                break;
            }
            *batchPos++ = '\t';
            full = formatters[i](cellArray[columns[i]], batchPos, batchEnd);
        }
        if (!full && batchEnd - batchPos >= 2) {
            *batchPos++ = '\n';
            ++batchLines;
            passOn(row, cells::StatusOk);
            return 0;
        }
        // Drops the partly written line, so that a batch ends with a complete one.
        batchPos = mark;
        if (batchLines == 0) {
            // The batch before still goes out whole, as if sent at once.
            if (finishSend())
                return 1;
            return failRun(this, QStringLiteral("ERROR: buffer too small"));
        }
        if (flushBatch())
            return 1;
    }
}

// Hands the filled buffer to the sender and goes on with the other one,
// once the batch before has gone out: batches are sent in order, one at a
// time, and a failure is reported when the next batch is due or at the end.
bool ClickHouseWriter::flushBatch()
{
    // With no lines there is nothing to send, and only the position is reset.
    if (batchLines > 0) {
        // Also frees the other buffer for filling, since its batch has gone out once this returns.
        if (finishSend())
            return true;
        // The query parameter stays empty because the statement travels at the head of the body.
        // "@-" makes curl read the body from standard input, and --data-binary keeps its line
        // feeds.
        const QStringList arguments{QString::fromLatin1(kCurlOptions), url + QStringLiteral("/?query="),
                                    QStringLiteral("--data-binary"), QStringLiteral("@-")};
        WriterBatchBuffer& full = buffers[filling];
        if (full.file() >= 0 && !full.seal(size_t(batchPos - batch)))
            return failRun(this, QStringLiteral("ERROR: cannot prepare the batch: %1")
                                     .arg(QString::fromLocal8Bit(std::strerror(errno))));
        sender.start(globalParameters, arguments, statementHeader, batch, batchPos - batch, full.file());
        // Switches between 0 and 1. The buffer just handed over must stay untouched until
        // finishSend.
        filling ^= 1;
        WriterBatchBuffer& next = buffers[filling];
        if (next.file() >= 0 && !next.reopen()) {
            // The batch just started is waited for first, so its own failure is reported in
            // preference to this one.
            if (finishSend())
                return true;
            return failRun(this, QStringLiteral("ERROR: not enough memory for a batch buffer of %1 MB")
                                     .arg(bufferSize));
        }
        // Carries the capacity over to the other buffer, so it must be computed before batch
        // changes.
        batchEnd = next.lines() + (batchEnd - batch);
        batch = next.lines();
    }
    batchPos = batch;
    batchLines = 0;
    return false;
}

bool ClickHouseWriter::finishSend()
{
    // Nothing under way counts as success.
    if (!sender.busy())
        return false;
    return CurlProgram::report(this, sender.wait());
}

bool ClickHouseWriter::runClosingStatement()
{
    if (!runSQLClose)
        return false;
    QString statement = expandString(SQLClose);
    // Replaced after expansion, with the expanded table name: "OPTIMIZE TABLE <table>" becomes
    // "OPTIMIZE TABLE db.t" when table expands to " db.t ".
    statement.replace(QStringLiteral("<table>"), tableName.trimmed());
    // An empty body makes it a POST: the server runs no other statement
    // than SELECT for a GET.
    const QStringList arguments{QString::fromLatin1(kCurlOptions),
                                url + QStringLiteral("/?query=") + urlEncode(statement),
                                QStringLiteral("--data-binary"), QString(QLatin1String(""))};
    return curl.run(this, arguments, false);
}
