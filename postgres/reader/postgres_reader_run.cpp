// The run of the Postgres reader: its start, operation 1 (row by row) and the
// dynamic operation (one statement per input row); operation 0 is in
// postgres_reader_whole.cpp.
#include "client_copy.h"
#include "column_plan.h"
#include "postgres/libpq_engine.h"
#include "postgres/libpq_result.h"
#include "number_parsers.h"
#include "postgres/libpq_extras.h"
#include "postgres/postgres_connection.h"
#include "postgres_reader.h"

#include "common/cells.h"
#include "common/run_failure.h"
#include "common/run_settings.h"
#include "host/main_ui.h"


namespace {

constexpr uint32_t kMaxReportedErrors = 50;

inline ActionItem::ComputeFunction routine(char (PostgresReader::*f)())
{
    return static_cast<ActionItem::ComputeFunction>(f);
}

} // namespace

PostgresReader::~PostgresReader()
{
    close();
}

int PostgresReader::init()
{
    finishConnection();
    stop.reset();
    rowCounter = 0;
    errorCount = 0;
    decoders.clear();
    nullCells.clear();
    held.release();
    shape.reset();
    heldFailure.clear();
    if (!openLibpqEngine()) {
        markRunFailed(this);
        return 1;
    }
    return 0;
}

void PostgresReader::setComputeFunction()
{
    computeFunction = routine(&PostgresReader::startQuery);
}

int PostgresReader::close()
{
    buffer.deepReset(0);
    held.release();
    shape.reset();
    heldFailure.clear();
    decoders.clear();
    nullCells.clear();
    finishConnection();
    return 0;
}

void PostgresReader::finishConnection()
{
    stop.disarm();
    result.reset();
    copyRows.release();
    conn.reset();
}

void PostgresReader::wakeAll()
{
    // Any moment: while connecting, while the server works on the query, while
    // rows stream in or while the dynamic operation runs its statements.
    stop.request();
}

bool PostgresReader::stopped() const
{
    return stop.requested() || (globalParameters && globalParameters->runStatus != GlobalParameters::Running);
}

char PostgresReader::stoppedRun()
{
    finishConnection();
    return 1;
}

char PostgresReader::startQuery()
{
    RunSettings settings(this);
    if (!connectReader(this, settings, *this, pqoption, &conn))
        return 1;
    // A stop that came while connecting ends the run before the query is sent.
    if (!stop.arm(conn.get()) || stopped())
        return stoppedRun();
    decoders.clear();
    nullCells.clear();
    rowCounter = 0;
    rowsEmitted = 0;

    if (operation != 0 && operation != 1)
        return startDynamic();

    const QByteArray text = sql.toUtf8();
    const int format = binary ? 1 : 0;
    if (operation == 0)
        return startWholeResult(text, format);
    if (!sendStatement(text, format))
        return queryFailed();
    if (!binaryStatement.copy)
        pq.PQsetSingleRowMode(conn.get());
    result.reset(pq.PQgetResult(conn.get()));
    if (!result)
        return 1;
    needNextResult = false;
    computeFunction = routine(&PostgresReader::nextRowSingle);
    // The statement the server cancelled for a stop is no error.
    if (stopped())
        return stoppedRun();
    if (binaryStatement.copy && pq.PQresultStatus(result.get()) == libpq::PGRES_COPY_OUT) {
        result.reset();
        return startCopyRows();
    }
    if (isClientCopy(pq.PQresultStatus(result.get()))) {
        const int status = pq.PQresultStatus(result.get());
        result.reset();
        const QString why = endClientCopy(conn.get(), status);
        failRun(this, QStringLiteral("Error in SQL command: %1").arg(why));
        finishConnection();
        return 1;
    }
    if (!libpq::isAccepted(pq.PQresultStatus(result.get())))
        return queryFailed();

    resultRowCount = pq.PQntuples(result.get());
    planDecoders(result.get());
    return firstRow(result.get());
}

bool PostgresReader::sendStatement(const QByteArray& text, int format)
{
    binaryStatement.described.reset();
    binaryStatement.copy = false;
    const pgextras::Entries& calls = pgextras::entries();
    if (format == 0 || !calls.hasPreparedCalls())
        return pq.PQsendQueryParams(conn.get(), text.constData(), 0, nullptr, nullptr, nullptr, nullptr, format) != 0;
    if (!prepareForBinary(conn.get(), text, &binaryStatement) || !chooseCopy(conn.get(), text, &binaryStatement))
        return false;
    if (binaryStatement.copy) {
        const QByteArray copy = binaryStatement.copyStatement();
        return pq.PQsendQueryParams(conn.get(), copy.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) != 0;
    }
    return calls.sendQueryPrepared(conn.get(), "", 0, nullptr, nullptr, nullptr, format) != 0;
}

char PostgresReader::firstRow(const PGresult* r)
{
    // An empty result still has its columns: the output row is shaped, so
    // that what takes the rows (a CSV file's header) knows them.
    if (resultRowCount == 0 && !returnNullRow) {
        shapeOutput(r);
        return 1;
    }
    if (!shapedOutput(r))
        return 1;
    if (resultRowCount == 0) {
        emitNullRow();
        return 1;
    }
    // The first row comes from this same call.
    return callComputeFunction(this);
}

char PostgresReader::queryFailed()
{
    if (stopped())
        return stoppedRun();
    MainUI::addLog(1, QStringLiteral("Error in SQL command: %1").arg(libpqText(pq.PQerrorMessage(conn.get()))));
    markRunFailed(this);
    finishConnection();
    return 1;
}

void PostgresReader::emitNullRow()
{
    char** cellArray = getOutputRowForOutputPin(0)->getAllColForWrite();
    for (int i = 0; i < columnCount; ++i)
        cellArray[i] = nullCells[size_t(i)];
    setRowReadyForOutput(0);
}

void PostgresReader::planDecoders(const PGresult* r)
{
    columnCount = pq.PQnfields(r);
    decoders.assign(size_t(columnCount), nullptr);
    nullCells.assign(size_t(columnCount), cells::nullText());
    metaTypes.assign(size_t(columnCount), -1);
    unrecognised.clear();
    DecodeFlags flags;
    flags.binary = binary;
    flags.trim = trim;
    flags.numIsFloat = numIsFloat;
    flags.moneyIsFloat = moneyIsFloat;
    for (int i = 0; i < columnCount; ++i) {
        const Oid type = pq.PQftype(r, i);
        const ColumnPlan plan = planColumn(type, flags);
        if (!plan.recognised)
            unrecognised.emplace_back(type, i);
        decoders[size_t(i)] = plan.decoder;
        nullCells[size_t(i)] = plan.nullCell;
        metaTypes[size_t(i)] = plan.metaType;
    }
}

void PostgresReader::shapeOutput(const PGresult* r)
{
    OneRow* out = getOutputRowForOutputPin(0);
    out->setNumberOfColumns(columnCount);
    for (int i = 0; i < columnCount; ++i) {
        out->setColName(i, QString::fromUtf8(pq.PQfname(r, i)));
        out->setMetaType(i, MetaInfo(metaTypes[size_t(i)], -1));
    }
}

bool PostgresReader::shapedOutput(const PGresult* r)
{
    shapeOutput(r);
    for (const auto& u : unrecognised) {
        const QString message = QStringLiteral("Unrecognized database type %1 on column %2").arg(u.first).arg(u.second);
        if (stopUR) {
            failRun(this, message);
            return false;
        }
        MainUI::addLog(2, message);
        hasWarning = true;
    }
    return true;
}

int PostgresReader::decodeRow(const PGresult* r, int row, char** rowCells, RowBuffer& cells)
{
    for (int c = columnCount - 1; c >= 0; --c) {
        if (pq.PQgetisnull(r, row, c)) {
            rowCells[c] = nullCells[size_t(c)];
            continue;
        }
        decoders[size_t(c)](cells, &rowCells[c], pq.PQgetvalue(r, row, c), pq.PQgetlength(r, row, c));
        if (!rowCells[c] || rowCells[c] == pgdecode::noRoom())
            return c;
    }
    return -1;
}

int PostgresReader::decodeValues(const char* const* values, const int* lengths, char** rowCells, RowBuffer& cells)
{
    for (int c = columnCount - 1; c >= 0; --c) {
        if (!values[c]) {
            rowCells[c] = nullCells[size_t(c)];
            continue;
        }
        decoders[size_t(c)](cells, &rowCells[c], values[c], lengths[c]);
        if (!rowCells[c] || rowCells[c] == pgdecode::noRoom())
            return c;
    }
    return -1;
}

QString PostgresReader::cellFailure(const PGresult* r, int column, const char* slot, int length, int64_t index) const
{
    const QString name = QString::fromUtf8(pq.PQfname(r, column));
    if (!slot)
        return QStringLiteral("Error: the value of column '%1' in result row %2 is too long for one cell (more than "
                              "%3 characters).")
            .arg(name)
            .arg(index)
            .arg(cells::kMaxTextUnits);
    return QStringLiteral("Error: out of memory for the value of column '%1' in result row %2 (%3 bytes).")
        .arg(name)
        .arg(index)
        .arg(length);
}

int PostgresReader::emitResultRow()
{
    buffer.reset();
    char** cellArray = getOutputRowForOutputPin(0)->getAllColForWrite();
    const int row = int(rowCounter);
    const int failed = decodeRow(result.get(), row, cellArray, buffer);
    if (failed >= 0) {
        failRun(this, cellFailure(result.get(), failed, cellArray[failed], pq.PQgetlength(result.get(), row, failed),
                                  rowsEmitted));
        return -1;
    }
    setRowReadyForOutput(0);
    ++rowCounter;
    ++rowsEmitted;
    return rowCounter >= resultRowCount ? 1 : 0;
}

char PostgresReader::nextRowSingle()
{
    // After a stop the rest of the result is not read.
    if (!conn || stopped())
        return stoppedRun();
    if (!needNextResult)
        return emitStreamedRow();
    needNextResult = false;
    rowCounter = 0;
    for (;;) {
        result.reset(pq.PQgetResult(conn.get()));
        if (!result)
            return 1;
        if (stopped())
            return stoppedRun();
        if (!libpq::isAccepted(pq.PQresultStatus(result.get()))) {
            MainUI::addLog(1, QStringLiteral("Error in SQL command: %1").arg(libpqText(pq.PQerrorMessage(conn.get()))));
            return singleRowFailure();
        }
        resultRowCount = pq.PQntuples(result.get());
        if (resultRowCount == 0) {
            result.reset();
            continue;
        }
        if (pq.PQnfields(result.get()) != columnCount) {
            MainUI::addLog(1, QStringLiteral("Inconsistency in SQL command: Number of column changed in the middle "
                                             "of the execution"));
            return singleRowFailure();
        }
        return emitStreamedRow();
    }
}

char PostgresReader::emitStreamedRow()
{
    const int emitted = emitResultRow();
    if (emitted < 0) {
        finishConnection();
        return 1;
    }
    if (emitted > 0) {
        needNextResult = true;
        result.reset();
    }
    return 0;
}

char PostgresReader::singleRowFailure()
{
    markRunFailed(this);
    finishConnection();
    return 1;
}

char PostgresReader::startDynamic()
{
    computeFunction = routine(&PostgresReader::nextRowDynamic);
    OneRow* in = getNextRowFromInPin(0);
    if (!in)
        return 1;
    sqlColIndex = in->getIndexOfColumn(sqlCol);
    if (sqlColIndex < 0)
        return failRun(this, QStringLiteral("Column '%1' with SQL code to execute not found").arg(sqlCol));
    OneRow* out = getOutputRowForOutputPin(0);
    out->copyFrom(in);
    const int n = in->sz();
    out->setNumberOfColumns(n + 2);
    out->setColName(n, QStringLiteral("_PostgresStatus"));
    out->setMetaType(n, MetaInfo(cells::kIntegerMeta, -1));
    out->setColName(n + 1, QStringLiteral("_NRowsAffected"));
    out->setMetaType(n + 1, MetaInfo(cells::kNumberMeta, -1));
    char** cellArray = out->getAllColForWrite();
    cellArray[n] = reinterpret_cast<char*>(&status);
    cellArray[n + 1] = reinterpret_cast<char*>(&rowsAffected);
    processDynamicRow(in);
    return 0;
}

char PostgresReader::nextRowDynamic()
{
    if (stopped()) {
        close();
        return 1;
    }
    OneRow* in = getNextRowFromInPin(0);
    if (!in) {
        close();
        return 1;
    }
    processDynamicRow(in);
    return 0;
}

void PostgresReader::processDynamicRow(OneRow* in)
{
    const int n = in->sz();
    OneRow* out = getOutputRowForOutputPin(0);
    char** cellArray = out->getAllColForWrite();
    const char* const* inCells = in->cellArray();
    for (int i = 0; i < n && i < out->sz() - 2; ++i)
        cellArray[i] = const_cast<char*>(inCells[i]);

    const QByteArray statement = in->col(sqlColIndex, scratch).toUtf8();
    const PgResult owned(pq.PQexec(conn.get(), statement.constData()));
    PGresult* r = owned.get();
    if (stopped()) {
        // The statement was cancelled for the stop: the row is not passed on.
        return;
    }
    QString copyEnded;
    if (r && isClientCopy(pq.PQresultStatus(r)))
        copyEnded = endClientCopy(conn.get(), pq.PQresultStatus(r));
    if (!r) {
        status = 999;
        rowsAffected = -1.0;
    } else {
        status = uint32_t(pq.PQresultStatus(r));
        if (libpq::isAccepted(int(status))) {
            bool ok;
            rowsAffected = pgnumber::parseDoubleAscii(pq.PQcmdTuples(r), &ok);
        } else {
            if (errorCount < kMaxReportedErrors) {
                MainUI::addLog(1, QStringLiteral("Error on row %1 Executing: %2")
                                      .arg(rowCounter)
                                      .arg(copyEnded.isEmpty() ? libpqText(pq.PQerrorMessage(conn.get()))
                                                               : copyEnded));
                ++errorCount;
                hasWarning = true;
                if (errorCount == kMaxReportedErrors)
                    MainUI::addLog(1, QStringLiteral("Some more Error won't be reported"));
            }
            rowsAffected = -1.0;
        }
    }
    ++rowCounter;
    setRowReadyForOutput(0);
}
