// The writer's run: the first call plans the columns, describes the targets
// and prepares and binds the statement; then rows are converted into the bind
// arrays block by block, each block executed in one call and committed, and
// the rows passed on with their status.
#include "oracle_writer.h"

#include "oracle/oci_library.h"
#include "oracle/writer/table_reference.h"

#include "common/cells.h"
#include "common/run_failure.h"
#include "common/run_settings.h"
#include "common/writer_input.h"

#include "host/main_ui.h"

#include <QSet>

#include <algorithm>

namespace {

// Row errors and truncation warnings reported per run.
const int kRowReportCap = 100;

// An attribute OCI writes as a number of up to four bytes, read without
// letting a wider write than documented run past the variable.
struct AttrValue {
    // The bytes start at zero and OCI writes from the first one on, so the member read must have
    // the width OCI wrote. A scale of -127 is the single byte 0x81: s1 gives -127, while u4 would
    // give 129 on a little-endian machine.
    union {
        uint32_t u4;
        uint16_t u2;
        int16_t s2;
        int8_t s1;
        unsigned char bytes[8];
    };
    AttrValue() { u4 = 0; bytes[4] = bytes[5] = bytes[6] = bytes[7] = 0; }
};

} // namespace

OracleWriter::~OracleWriter()
{
    close();
}

// Returns 0 when the connection is ready to run, 1 otherwise. A testIndex of -1 makes firstCall()
// resolve the test column and lay out the output row again.
int OracleWriter::init()
{
    testIndex = -1;
    rowsDone = 0;
    errorCount = 0;
    rowsInBlock = 0;
    endOfInput = false;
    blockRows.clear();
    return connection.prepareRun() ? 0 : 1;
}

void OracleWriter::setComputeFunction()
{
    computeFunction = static_cast<ComputeFunction>(&OracleWriter::firstCall);
}

// Runs on failure paths as well as at the end and again from the destructor, so it must bear being
// called twice; the handle is set to null for that reason.
int OracleWriter::close()
{
    // This handle was allocated from the connection's environment, and OCI frees child handles
    // along with their environment. It therefore has to go before the connection is torn down.
    if (rowError && ociLoaded())
        ociApi.HandleFree(rowError, oci::HTYPE_ERROR);
    rowError = nullptr;
    connection.teardown();
    plan = WriterPlan();
    binds.release();
    blockRows.clear();
    // Assigning a new vector gives the memory back, which clear() would not.
    pendingRows = std::vector<HeldRows::Pending>();
    heldPool.release();
    rowsInBlock = 0;
    serializer.close();
    return 0;
}

// Valid only once rowTest is resolved, so callers look at testIndex first; it stays at -1 when all
// rows are to be written.
bool OracleWriter::rowSelected(OneRow* in)
{
    return rowTest.passes(in->cellArray());
}

bool OracleWriter::stopped() const
{
    return globalParameters && globalParameters->runStatus != GlobalParameters::Running;
}

// Passes a row on directly, without going through blockRows. Only the cell pointers are copied,
// and the status goes into the last output column, the one firstCall() added after the input's
// columns.
void OracleWriter::emitRow(char** cells, int columnCount, uint8_t status)
{
    OneRow* out = getOutputRowForOutputPin(0);
    char** outs = out->getAllColForWrite();
    for (int i = 0; i < columnCount; ++i)
        outs[i] = cells[i];
    outs[out->sz() - 1] = cells::oracleStatus().cell(status);
    setRowReadyForOutput(0);
}

char OracleWriter::firstCall()
{
    OneRow* in = getNextRowFromInPin(0);
    if (!in)
        return 1;
    if (testIndex >= 0) {
        if (!rowSelected(in)) {
            emitRow(in->getAllColForWrite(), in->sz(), RowSkipped);
            return 0;
        }
    } else {
        if (!writeAllRows) {
            if (!rowTest.resolve(in, testCol, testValue))
                return failRun(this, QStringLiteral("\nERROR upsertPostGre: cannot find column '") + testCol
                                         + QStringLiteral("' to test\n"));
            testIndex = rowTest.column();
        }
        OneRow* out = getOutputRowForOutputPin(0);
        out->copyFrom(in);
        const int statusColumn = out->sz();
        out->setNumberOfColumns(statusColumn + 1);
        out->setColName(statusColumn, statusName);
        if (testIndex >= 0 && connection.rowBuffer >= 2)
            out->setSortInfos(QList<SortInfo>());
        if (testIndex >= 0 && !rowSelected(in)) {
            emitRow(in->getAllColForWrite(), in->sz(), RowSkipped);
            return 0;
        }
    }

    RunSettings settings(this);
    const OciLogin login = connection.expandLogin(settings);
    const QString tableName = settings.text(table).trimmed();
    ColumnChoice choice;
    choice.keys = settings.columns(keyCols);
    choice.updates = settings.columns(updateCols);
    const QString customSql = autoSQL ? QString() : settings.text(SQL);
    if (settings.refused())
        return 1;
    if (tableName.isEmpty())
        return failRun(this, QStringLiteral("An error occurred while initializing the Action upsertOracle:\n"
                                            "The TableName is empty."));
    // The name goes into the SQL as written (also the describe of a custom
    // statement's columns): only a table reference may.
    if (!isOracleTableReference(tableName))
        return failRun(this, QStringLiteral("An error occurred while initializing the Action upsertOracle:\n"
                                            "The TableName '%1' is not a table reference: [schema.]table, "
                                            "optionally followed by @dblink or by PARTITION (name) or "
                                            "SUBPARTITION (name), each name plain (letters, digits, '_', '$', "
                                            "'#') or in double quotes.")
                                 .arg(tableName));
    choice.operation = operation;
    choice.writeAllColumns = writeAllColumns;
    choice.allowStrangeChars = allowStrangeChars;
    choice.stopped = [this] { return stopped(); };
    if (!buildPlan(choice, *in, &plan)) {
        // A stop while a wide input was planned is no failure.
        if (!stopped())
            markRunFailed(this);
        return 1;
    }
    formats.date = dateFormat;
    formats.dateTime = dateTimeFormat;
    formats.time = timeFormat;
    formats.minimumBind = minimumBind;
    if (prepareStatement(login, tableName, customSql) != 0)
        return 1;
    if (bindColumns() != 0)
        return 1;

    blockRowsMax = connection.rowBuffer > 0 ? uint32_t(connection.rowBuffer) : 1u;
    blockRows.clear();
    rowsInBlock = 0;
    serializer.init(in);
    computeFunction = static_cast<ComputeFunction>(&OracleWriter::nextRows);
    return fillBlock(in);
}

char OracleWriter::prepareStatement(const OciLogin& login, const QString& tableName, const QString& customSql)
{
    OciConnection& c = connection;
    if (c.connectAndPrepare(login, describeQuery(plan, tableName)) != 0)
        return 1;
    if (!oci::succeeded(ociApi.StmtExecute(c.serviceContext, c.statement, c.error, 1, 0, nullptr, nullptr,
                                           oci::DESCRIBE_ONLY))) {
        // ORA-00904 is a column the table lacks; anything else (no such
        // table, link or partition) is about the table.
        oci::sb4 code = 0;
        static_cast<void>(OciConnection::errorText(c.error, oci::HTYPE_ERROR, &code));
        return c.reportError(code == 904 ? QStringLiteral("SQL describe: Column not found in table '%1'").arg(tableName)
                                         : QStringLiteral("SQL describe: Cannot describe table '%1'").arg(tableName));
    }

    const QSet<QString> timeColumns(timeCols.begin(), timeCols.end());
    for (int p = int(plan.columns.size()); p >= 1; --p) {
        void* parameter = nullptr;
        if (!oci::succeeded(ociApi.ParamGet(c.statement, oci::HTYPE_STMT, c.error, &parameter, oci::ub4(p))))
            return c.reportError(QStringLiteral("get the parameter describe handle"));
        AttrValue size, precision, scale, type;
        const char* failure = nullptr;
        if (!oci::succeeded(ociApi.AttrGet(parameter, oci::DTYPE_PARAM, size.bytes, nullptr, oci::ATTR_DATA_SIZE, c.error)))
            failure = "describe parameter data size";
        else if (!oci::succeeded(
                     ociApi.AttrGet(parameter, oci::DTYPE_PARAM, precision.bytes, nullptr, oci::ATTR_PRECISION, c.error)))
            failure = "describe data type-precision";
        else if (!oci::succeeded(
                     ociApi.AttrGet(parameter, oci::DTYPE_PARAM, scale.bytes, nullptr, oci::ATTR_SCALE, c.error)))
            failure = "describe data type-scale";
        else if (!oci::succeeded(
                     ociApi.AttrGet(parameter, oci::DTYPE_PARAM, type.bytes, nullptr, oci::ATTR_DATA_TYPE, c.error)))
            failure = "describe parameter data type";
        ociApi.DescriptorFree(parameter, oci::DTYPE_PARAM);
        if (failure)
            return c.reportError(QLatin1String(failure));
        BoundColumn& column = plan.columns[size_t(p - 1)];
        chooseBind(&column, type.u2, size.u2, precision.s2, scale.s1, timeColumns.contains(column.name), formats);
    }
    ociApi.HandleFree(c.statement, oci::HTYPE_STMT);
    c.statement = nullptr;

    const QString sql = autoSQL ? generatedStatement(operation, plan, tableName, formats) : customSql;
    if (!oci::succeeded(
            ociApi.HandleAlloc(c.environment, reinterpret_cast<void**>(&c.statement), oci::HTYPE_STMT, 0, nullptr))) {
        c.statement = nullptr;
        return c.reportError(QStringLiteral("Could not allocate statement handle(2)"));
    }
    MainUI::addLog(3, QStringLiteral("About to execute in Oracle: ") + sql);
    if (!oci::succeeded(
            ociApi.StmtPrepare(c.statement, c.error, ociText(sql), ociTextBytes(sql), oci::NTV_SYNTAX, oci::DEFAULT)))
        return c.reportError(QStringLiteral("Could not parse the SQL code(2)"));
    return 0;
}

// Ties each planned column to its place in the statement, in plan order. A custom statement gets
// the same binds, so its placeholders have to follow that order too.
char OracleWriter::bindColumns()
{
    OciConnection& c = connection;
    const uint32_t rows = connection.rowBuffer > 0 ? uint32_t(connection.rowBuffer) : 1u;
    if (!binds.allocate(plan, rows))
        return failRun(this, QStringLiteral("Cannot allocate the bind arrays of %1 rows").arg(rows));
    const int n = int(plan.columns.size());
    for (int i = 0; i < n; ++i) {
        const BoundColumn& col = plan.columns[size_t(i)];
        // The three text kinds share this type, since convert() writes UTF-16 for numbers sent as
        // text as well.
        oci::ub2 type = oci::SQLT_CHR;
        // Only tells the kinds apart in error messages: 1 for text, 2 for integers, 3 for doubles.
        int which = 1;
        if (col.kind == BindKind::Double) {
            type = oci::SQLT_BDOUBLE;
            which = 3;
        } else if (col.kind == BindKind::Integer) {
            // Integer cells are unsigned: bound as signed, values above
            // 2^31 - 1 would be stored negative.
            type = oci::SQLT_UIN;
            which = 2;
        }
        // OCI keeps these addresses of row 0 and reads the memory at each execution. The arrays
        // must therefore stay where they are until the last block is executed; new values are
        // written into them without binding again.
        OCIBind* bind = nullptr;
        if (!oci::succeeded(ociApi.BindByPos2(c.statement, &bind, c.error, oci::ub4(i + 1), binds.firstValue(i),
                                              oci::sb8(col.slot), type, binds.indicator(i, 0), binds.length(i, 0),
                                              nullptr, 0, nullptr, oci::DEFAULT)))
            return c.reportError(QStringLiteral("Bind parameter(%1)").arg(which));
        // The steps from one row to the next, in bytes. Values of a column lie next to each other,
        // so they advance by one slot; indicators and lengths are stored row by row, so with 3
        // columns they advance by 6 and 12 bytes.
        if (!oci::succeeded(ociApi.BindArrayOfStruct(bind, c.error, col.slot, oci::ub4(n) * 2, oci::ub4(n) * 4, 0)))
            return c.reportError(QStringLiteral("Bind Array(%1)").arg(which));
    }
    return 0;
}

// Starts a new block, or continues one that a skipped row interrupted. In the second case
// blockRows is not spent and the rows gathered so far stay.
char OracleWriter::nextRows()
{
    // The rows of the last block were read by the host by now.
    if (blockRows.spent)
        blockRows.clear();
    OneRow* in = getNextRowFromInPin(0);
    switch (writerinput::next(*this, in)) {
    case writerinput::Step::Abandoned:
        return 1;
    case writerinput::Step::End:
        // Rows still waiting in a partly filled block are executed now; with none waiting,
        // executeBlock() just ends the run.
        endOfInput = true;
        return executeBlock();
    case writerinput::Step::Row:
        break;
    }
    return fillBlock(in);
}

// Truncations and OCI errors share one count: after 60 truncations, 40 more errors are logged and
// then the closing notice. The cap limits the log only; rows get their status regardless.
void OracleWriter::reportRowError(const QString& text)
{
    if (errorCount >= kRowReportCap)
        return;
    ++errorCount;
    MainUI::addLog(1, text);
    if (errorCount == kRowReportCap)
        MainUI::addLog(1, QStringLiteral("OCI FAILED: some more errors not reported"));
}

char OracleWriter::fillBlock(OneRow* in)
{
    const int n = int(plan.columns.size());
    for (;;) {
        char** cellArray = in->getAllColForWrite();
        if (testIndex >= 0 && !rowSelected(in)) {
            emitRow(cellArray, in->sz(), RowSkipped);
            return 0;
        }
        if (!blockRows.add(serializer, cellArray))
            return failWithBlock(QStringLiteral("Cannot keep input row %1: out of memory").arg(rowsDone + rowsInBlock));

        uint8_t status = RowOk;
        for (int i = n - 1; i >= 0; --i) {
            const BoundColumn& col = plan.columns[size_t(i)];
            BindArea::Truncation cut;
            const uint8_t s = binds.convert(i, col.kind, i >= plan.nonKeyCount, cellArray[col.input], rowsInBlock, &cut);
            // A row that is not written stays ERROR whatever else it has.
            if (s != RowOk && status != RowError)
                status = s;
            if (cut.happened)
                reportRowError(QString::fromLatin1(col.kind == BindKind::TextForNumber
                                                       ? "Parameter :%1 is too long for a number (size: %2>%3 ; "
                                                         "value='%4'): the row is not written"
                                                       : "Parameter :%1 is Truncated (size: %2>%3 ; value='%4')")
                                   .arg(i + 1)
                                   .arg(cut.bytes)
                                   .arg(col.slot)
                                   .arg(cells::textCellToString(cellArray[col.input])));
        }
        // The rows left without a status of their own are the OK ones.
        if (status != RowOk)
            blockRows.setLastStatus(status);
        if ((status == RowTooLong || status == RowError) && errorMode == AlwaysAbort) {
            const int64_t row = rowsDone + rowsInBlock;
            ++rowsInBlock;
            return failWithBlock(QStringLiteral("Error: truncation on row %1").arg(row));
        }
        ++rowsInBlock;
        if (rowsInBlock >= blockRowsMax)
            return executeBlock();
        if (stopped())
            return 1;
        in = getNextRowFromInPin(0);
        switch (writerinput::next(*this, in)) {
        case writerinput::Step::Abandoned:
            // The pending rows are neither executed nor passed on.
            return 1;
        case writerinput::Step::End:
            endOfInput = true;
            return executeBlock();
        case writerinput::Step::Row:
            break;
        }
    }
}

char OracleWriter::executeBlock()
{
    const uint32_t m = rowsInBlock;
    if (m == 0)
        return 1;
    OciConnection& c = connection;
    const bool batch = blockRowsMax > 1;
    const oci::sword r = ociApi.StmtExecute(c.serviceContext, c.statement, c.error, m, 0, nullptr, nullptr,
                                            batch ? oci::BATCH_ERRORS : oci::COMMIT_ON_SUCCESS);
    // Read before any other call on the error handle replaces the record.
    const QString failure = oci::succeeded(r) ? QString() : OciConnection::errorText(c.error, oci::HTYPE_ERROR);
    oci::ub4 rejected = 0;
    if (batch) {
        AttrValue count;
        if (oci::succeeded(
                ociApi.AttrGet(c.statement, oci::HTYPE_STMT, count.bytes, nullptr, oci::ATTR_NUM_DML_ERRORS, c.error)))
            rejected = count.u4;
    }

    // In batch error mode rejected rows may come with an error result; only a
    // failure without row errors is a failure of the whole block.
    if (!oci::succeeded(r) && rejected == 0) {
        QString where = QString::number(rowsDone);
        if (m > 1)
            where += QLatin1Char('-') + QString::number(rowsDone + m - 1);
        reportRowError(QStringLiteral("OCI Error on row %1:").arg(where) + failure);
        if (errorMode == AlwaysAbort)
            return failWithBlock(QString()); // the row error above is the message
        hasWarning = true;
        blockRows.blockStatus = RowError;
    } else {
        if (rejected > 0 && errorMode == AlwaysAbort)
            return failWithBlock(QStringLiteral("Error on row-block starting at row %1").arg(rowsDone));
        if (rejected > 0) {
            if (!rowError
                && !oci::succeeded(ociApi.HandleAlloc(c.environment, reinterpret_cast<void**>(&rowError),
                                                      oci::HTYPE_ERROR, 0, nullptr))) {
                rowError = nullptr;
                return c.reportError(QStringLiteral("Could not allocate the row error handle"));
            }
            // The OK rows, numbered by their place in the block.
            blockRows.pending(serializer, &pendingRows);
            for (oci::ub4 i = 0; i < rejected; ++i) {
                void* handle = rowError;
                AttrValue offset;
                offset.u4 = 0xFFFFFFFFu;
                if (!oci::succeeded(ociApi.ParamGet(c.error, oci::HTYPE_ERROR, c.error, &handle, i))
                    || !oci::succeeded(ociApi.AttrGet(rowError, oci::HTYPE_ERROR, offset.bytes, nullptr,
                                                      oci::ATTR_DML_ROW_OFFSET, c.error)))
                    continue;
                const uint32_t row = offset.u4;
                const auto ok = std::lower_bound(
                    pendingRows.begin(), pendingRows.end(), qint64(row),
                    [](const HeldRows::Pending& p, qint64 number) { return p.number < number; });
                if (row < m && ok != pendingRows.end() && ok->number == qint64(row))
                    HeldRows::setStatus(ok->row, RowError);
                reportRowError(QStringLiteral("OCI FAILED on row %1:").arg(rowsDone + row)
                               + OciConnection::errorText(rowError, oci::HTYPE_ERROR));
            }
        }
        if (batch) {
            if (!oci::succeeded(ociApi.TransCommit(c.serviceContext, c.error, oci::DEFAULT)))
                return c.reportError(QStringLiteral("commit"));
        } else {
            blockRows.pending(serializer, &pendingRows);
            AttrValue count;
            if (!pendingRows.empty()
                && oci::succeeded(
                    ociApi.AttrGet(c.statement, oci::HTYPE_STMT, count.bytes, nullptr, oci::ATTR_ROW_COUNT, c.error))
                && count.u4 == 0)
                blockRows.blockStatus = RowNoChange;
        }
    }

    rowsDone += m;
    blockRows.rewind();
    computeFunction = static_cast<ComputeFunction>(&OracleWriter::emitRows);
    return emitRows();
}

char OracleWriter::failWithBlock(const QString& text)
{
    if (!text.isEmpty())
        MainUI::addLog(1, text);
    markRunFailed(this);
    // Nothing of the block may stay: roll it back before its rows go out.
    connection.teardown();
    if (blockRows.count() == 0)
        return 1;
    blockRows.setEveryStatus(serializer, RowError);
    rowsDone += rowsInBlock;
    endOfInput = true; // the last of these rows ends the run
    blockRows.rewind();
    computeFunction = static_cast<ComputeFunction>(&OracleWriter::emitRows);
    return emitRows();
}

// Passes on one held row per call, with its status in the last column, and hands over to
// nextRows() after the last.
char OracleWriter::emitRows()
{
    OneRow* out = getOutputRowForOutputPin(0);
    char** outs = out->getAllColForWrite();
    int status = RowOk;
    blockRows.next(serializer, outs, &status);
    outs[out->sz() - 1] = cells::oracleStatus().cell(uint8_t(status));
    setRowReadyForOutput(0);
    if (!blockRows.atEnd())
        return 0;
    rowsInBlock = 0;
    // The held rows are only marked here, because the output row still points at the cells of the
    // last one. nextRows() clears them on its next call, when the host has read that row.
    blockRows.spent = true;
    // At the end the host closes the action after it took the last row:
    // closing here would free the cells it is about to read.
    if (endOfInput)
        return 1;
    computeFunction = static_cast<ComputeFunction>(&OracleWriter::nextRows);
    return 0;
}
