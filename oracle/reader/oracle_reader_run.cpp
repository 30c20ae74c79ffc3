// The reader's run: connecting, executing, describing and defining the
// result columns, array fetches turned into cells in place, and the mode
// that runs one statement per input row.
#include "oracle_reader.h"

#include "fetch_cells.h"

#include "oracle/oci_library.h"

#include "common/cells.h"
#include "common/row_variables.h"
#include "common/run_failure.h"
#include "common/run_settings.h"

#include "host/main_ui.h"

namespace {

// Per-row errors of mode 2 reported per run.
const int kReportCap = 50;

} // namespace

OracleReader::~OracleReader()
{
    releaseFetchState();
    connection.teardown();
}

int OracleReader::init()
{
    releaseFetchState();
    rowCounter = 0;
    rowsFetched = 0;
    nextIndex = 0;
    errorCount = 0;
    sqlColIndex = -1;
    status = 0;
    perRowMode = false;
    return connection.prepareRun() ? 0 : 1;
}

void OracleReader::setComputeFunction()
{
    perRowMode = mode >= 2;
    computeFunction = static_cast<ComputeFunction>(perRowMode ? &OracleReader::startPerRowSql
                                                              : &OracleReader::startResult);
}

double OracleReader::computeCompletion()
{
    return -1;
}

int OracleReader::close()
{
    // In the per-row mode the counter is the index of the last row done.
    const int64_t rows = perRowMode ? rowCounter + 1 : rowCounter;
    MainUI::LoggingInsert(3, this, QStringLiteral("%1 Rows Extracted").arg(rows));
    releaseFetchState();
    connection.teardown();
    return 0;
}

void OracleReader::releaseFetchState()
{
    columns.clear();
    memory.release();
    outCells = nullptr;
}

char OracleReader::startResult()
{
    computeFunction = static_cast<ComputeFunction>(&OracleReader::nextFetchedRow);
    rowCounter = 0;
    RunSettings settings(this);
    const OciLogin login = connection.expandLogin(settings);
    const QString sql = settings.text(SQL);
    if (settings.refused())
        return 1;
    if (debug)
        MainUI::addLog(4, QStringLiteral("About to execute using OCI:\n") + sql + QStringLiteral("\n"));
    if (connection.connectAndPrepare(login, sql) != 0)
        return 1;
    OciConnection& c = connection;

    if (mode == 1) {
        if (!oci::succeeded(ociApi.StmtExecute(c.serviceContext, c.statement, c.error, 1, 0, nullptr, nullptr,
                                               oci::COMMIT_ON_SUCCESS))) {
            c.reportError(QStringLiteral("Cannot execute the SQL code(2)"));
            return 1;
        }
        MainUI::LoggingInsert(3, this, QStringLiteral("No output\n") + sql);
        return 1;
    }

    if (!oci::succeeded(ociApi.StmtExecute(c.serviceContext, c.statement, c.error, 0, 0, nullptr, nullptr,
                                           oci::DEFAULT))) {
        c.reportError(QStringLiteral("Cannot execute the SQL code(1)"));
        return 1;
    }
    oci::ub4 n = 0;
    if (!oci::succeeded(ociApi.AttrGet(c.statement, oci::HTYPE_STMT, &n, nullptr, oci::ATTR_PARAM_COUNT, c.error))) {
        c.reportError(QStringLiteral("Cannot get the output column count"));
        return 1;
    }
    if (n == 0) {
        MainUI::LoggingInsert(3, this, QStringLiteral("0 Column\n") + sql);
        return 1;
    }
    if (MainUI::LoggingInsert(3, this, QStringLiteral("%1 Columns:\n").arg(n) + sql) != 0)
        return 2;
    if (defineColumns(int(n)) != 0)
        return 1;
    rowsFetched = nextIndex = fetchRows;
    return nextFetchedRow();
}

char OracleReader::defineColumns(int n)
{
    OciConnection& c = connection;
    OneRow* out = getOutputRowForOutputPin(0);
    out->setNumberOfColumns(n);
    columns.assign(size_t(n), FetchColumn());
    fetchRows = connection.rowBuffer > 0 ? uint32_t(connection.rowBuffer) : 1u;

    for (int i = 0; i < n; ++i) {
        const oci::ub4 position = oci::ub4(i + 1);
        void* parameter = nullptr;
        if (!oci::succeeded(ociApi.ParamGet(c.statement, oci::HTYPE_STMT, c.error, &parameter, position)))
            return c.reportError(QStringLiteral("Cannot get the parameter handle for the column %1").arg(position));
        // The name is OCI's memory: UTF-16, its length in bytes.
        const ushort* name = nullptr;
        oci::ub4 nameBytes = 0;
        oci::ub2 size = 0;
        oci::ub2 type = 0;
        QString failure;
        if (!oci::succeeded(ociApi.AttrGet(parameter, oci::DTYPE_PARAM, &name, &nameBytes, oci::ATTR_NAME, c.error)))
            failure = QStringLiteral("Cannot get the column's name for the column %1");
        else if (!oci::succeeded(
                     ociApi.AttrGet(parameter, oci::DTYPE_PARAM, &size, nullptr, oci::ATTR_DATA_SIZE, c.error)))
            failure = QStringLiteral("Cannot get the data size for the column %1");
        else if (!oci::succeeded(
                     ociApi.AttrGet(parameter, oci::DTYPE_PARAM, &type, nullptr, oci::ATTR_DATA_TYPE, c.error)))
            failure = QStringLiteral("Cannot get the data type for the column %1");
        if (!failure.isEmpty()) {
            ociApi.DescriptorFree(parameter, oci::DTYPE_PARAM);
            return c.reportError(failure.arg(position));
        }
        QString columnName;
        if (name) {
            int units = int(nameBytes / 2);
            for (int k = 0; k < units; ++k)
                if (name[k] == 0) {
                    units = k;
                    break;
                }
            columnName = QString::fromUtf16(name, units);
        }
        ociApi.DescriptorFree(parameter, oci::DTYPE_PARAM);

        out->setColName(i, columnName);
        columns[size_t(i)].map = mapFetchColumn(type, size, newMode, numIsFloat, dateFormat);
        out->setMetaType(i, columns[size_t(i)].map.kind == FetchKind::Number ? MetaInfo(cells::kNumberMeta, -1)
                                                                             : MetaInfo());
    }

    if (!allocateFetchMemory(columns.data(), n, fetchRows, &memory))
        return failRun(this, QStringLiteral("Cannot allocate the fetch buffer of %1 rows").arg(fetchRows));

    for (int i = 0; i < n; ++i) {
        FetchColumn& col = columns[size_t(i)];
        OCIDefine* define = nullptr;
        if (!oci::succeeded(ociApi.DefineByPos(c.statement, &define, c.error, oci::ub4(i + 1), col.first,
                                               oci::sb4(col.map.valueSize), col.map.externalType, nullptr,
                                               col.lengths, col.codes, oci::DEFAULT))) {
            const char* what = "text";
            if (col.map.kind == FetchKind::Date || col.map.kind == FetchKind::DateTime)
                what = "date";
            else if (col.map.kind == FetchKind::Raw)
                what = "raw";
            else if (col.map.kind == FetchKind::Number)
                what = "number";
            return c.reportError(QStringLiteral("Cannot bind the %1 column %2").arg(QLatin1String(what)).arg(i + 1));
        }
    }
    outCells = out->getAllColForWrite();
    return 0;
}

char OracleReader::nextFetchedRow()
{
    OciConnection& c = connection;
    if (nextIndex == rowsFetched) {
        if (rowsFetched != fetchRows)
            return 1;
        // A stopped or failed run fetches no more; the rows fetched already
        // still go out.
        if (globalParameters && globalParameters->runStatus != GlobalParameters::Running)
            return 1;
        const oci::sword r = ociApi.StmtFetch2(c.statement, c.error, fetchRows, oci::FETCH_NEXT, 0, oci::DEFAULT);
        // A failed fetch is no end of data: the rows after it were not read.
        if (r != oci::SUCCESS && r != oci::SUCCESS_WITH_INFO && r != oci::NO_DATA)
            return c.reportError(QStringLiteral("Cannot fetch the rows after row %1").arg(rowCounter));
        oci::ub4 fetched = 0;
        if (!oci::succeeded(
                ociApi.AttrGet(c.statement, oci::HTYPE_STMT, &fetched, nullptr, oci::ATTR_ROWS_FETCHED, c.error)))
            fetched = 0;
        // Never more rows than the arrays hold, whatever the library says.
        rowsFetched = fetched < fetchRows ? fetched : fetchRows;
        if (rowsFetched == 0)
            return 1;
        rowCounter += rowsFetched;
        nextIndex = 0;
        for (FetchColumn& col : columns)
            col.current = col.first;
    }

    char* rawCursor = memory.raw.get();
    const size_t count = columns.size();
    for (size_t i = 0; i < count; ++i) {
        FetchColumn& col = columns[i];
        const oci::ub2 code = col.codes[nextIndex];
        if (code != 0 && code != oci::RCODE_NULL)
            return failCell(int(i), code);
        const bool isNull = code != 0;
        const uint32_t length = col.lengths[nextIndex];
        switch (col.map.kind) {
        case FetchKind::Text:
            if (isNull)
                outCells[i] = cells::nullText();
            else if (length == 0)
                outCells[i] = cells::emptyText();
            else
                outCells[i] = fetchcells::textCell(col.current, length, col.map.valueSize, trim);
            break;
        case FetchKind::DateTime:
        case FetchKind::Date:
            outCells[i] = isNull ? cells::nullText()
                                 : fetchcells::dateCell(col.dateCell,
                                                        reinterpret_cast<const unsigned char*>(col.current),
                                                        col.map.kind == FetchKind::DateTime);
            break;
        case FetchKind::Raw:
            outCells[i] = isNull ? cells::nullText()
                                 : fetchcells::rawCell(&rawCursor, reinterpret_cast<const unsigned char*>(col.current),
                                                       length < col.map.valueSize ? length : col.map.valueSize);
            break;
        case FetchKind::Number:
            outCells[i] = isNull ? cells::nullNumber() : col.current;
            break;
        }
        col.current += col.map.valueSize;
    }
    ++nextIndex;
    setRowReadyForOutput(0);
    return 0;
}

char OracleReader::failCell(int column, oci::ub2 code)
{
    const FetchColumn& col = columns[size_t(column)];
    const QString name = getOutputRowForOutputPin(0)->colName(column);
    const int64_t row = rowCounter - rowsFetched + nextIndex + 1;
    if (code != oci::RCODE_TRUNCATED)
        return failRun(this, QStringLiteral("Cannot read column '%1' of row %2: ORA-%3")
                                 .arg(name)
                                 .arg(row)
                                 .arg(int(code), 5, 10, QLatin1Char('0')));
    // A text define holds its characters and a terminator.
    const bool raw = col.map.kind == FetchKind::Raw;
    const uint32_t most = raw ? col.map.valueSize : col.map.valueSize / 2 - 1;
    return failRun(this, QStringLiteral("The value of column '%1' in row %2 is longer than the %3 %4 this action "
                                        "can read")
                             .arg(name)
                             .arg(row)
                             .arg(most)
                             .arg(raw ? QStringLiteral("bytes") : QStringLiteral("characters")));
}

char OracleReader::startPerRowSql()
{
    errorCount = 0;
    computeFunction = static_cast<ComputeFunction>(&OracleReader::nextPerRowSql);
    rowCounter = -1;
    OneRow* in = getNextRowFromInPin(0);
    if (!in)
        return 1;
    sqlColIndex = in->getIndexOfColumn(SQLCol);
    if (sqlColIndex < 0)
        return failRun(this, QStringLiteral("Column '%1' with SQL code to execute not found").arg(SQLCol));
    RunSettings settings(this);
    const OciLogin login = connection.expandLogin(settings);
    if (settings.refused())
        return 1;
    if (connection.connectAndPrepare(login, QString()) != 0)
        return 1;
    OneRow* out = getOutputRowForOutputPin(0);
    out->copyFrom(in);
    const int statusColumn = out->sz();
    out->setNumberOfColumns(statusColumn + 1);
    out->setColName(statusColumn, QStringLiteral("_OracleStatus"));
    out->setMetaType(statusColumn, MetaInfo(cells::kIntegerMeta, -1));
    processSqlRow(in);
    return 0;
}

char OracleReader::nextPerRowSql()
{
    OneRow* in = getNextRowFromInPin(0);
    if (!in)
        return 1;
    processSqlRow(in);
    return 0;
}

void OracleReader::reportRowError(const QString& text)
{
    if (errorCount >= kReportCap)
        return;
    ++errorCount;
    MainUI::addLog(1, text);
    if (errorCount == kReportCap)
        MainUI::addLog(1, QStringLiteral("Some More errors won't be reported"));
}

void OracleReader::processSqlRow(OneRow* in)
{
    OciConnection& c = connection;
    OneRow* out = getOutputRowForOutputPin(0);
    char** outs = out->getAllColForWrite();
    const int n = in->sz();
    char** ins = in->getAllColForWrite();
    for (int i = 0; i < n && i < out->sz() - 1; ++i)
        outs[i] = ins[i];
    outs[out->sz() - 1] = reinterpret_cast<char*>(&status);
    setRowReadyForOutput(0);
    ++rowCounter;

    // The statement is row data: a variable it names that is not defined
    // fails this row only, and nothing is sent for it.
    const QString& raw = in->col(sqlColIndex, scratch);
    const QStringList unknown = unknownVariables(globalParameters, raw);
    if (!unknown.isEmpty()) {
        status = 2;
        reportRowError(QStringLiteral("Unknown variable %1 in the SQL of row %2; write ${$} for a literal '$'.")
                           .arg(QLatin1Char('\'') + unknown.join(QStringLiteral("', '")) + QLatin1Char('\''))
                           .arg(rowCounter));
        return;
    }
    RunSettings settings(this);
    const QString sql = settings.text(raw);

    if (sql.isEmpty())
        status = 1;
    else if (!oci::succeeded(
                 ociApi.StmtPrepare(c.statement, c.error, ociText(sql), ociTextBytes(sql), oci::NTV_SYNTAX, oci::DEFAULT)))
        status = 2;
    else if (!oci::succeeded(ociApi.StmtExecute(c.serviceContext, c.statement, c.error, 1, 0, nullptr, nullptr,
                                                oci::COMMIT_ON_SUCCESS)))
        status = 3;
    else
        status = 0;

    if (status == 3)
        reportRowError(QStringLiteral("OCI Error on row %1: ").arg(rowCounter)
                       + OciConnection::errorText(c.error, oci::HTYPE_ERROR));
}
