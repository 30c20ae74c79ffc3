#include "clickhouse_reader.h"

#include "clickhouse/body_exception.h"
#include "clickhouse_thread.h"
#include "clickhouse/composite_types.h"
#include "clickhouse/transport/curl_engine.h"
#include "clickhouse/transport/http_address.h"
#include "tsv_parser.h"
#include "types_line.h"

#include "common/cells.h"
#include "common/run_failure.h"
#include "common/run_settings.h"
#include "host/main_ui.h"

#include <algorithm>
#include <new>

namespace {

// Each buffer's size and the whole block (four of them) must stay within
// what a signed 32-bit byte count holds.
constexpr int kMaxBufferSize = 511;

// An appended server error is a few lines at the very end of the response;
// a line that only looks like one is followed by more.
constexpr int kErrorLinesMax = 20;
constexpr int kErrorBytesMax = 1 << 16;

// What learnTypes() returns when rows follow.
constexpr char kGoOn = 2;

// Of a cut line, the bytes shown in the message.
constexpr int kCutShownBytes = 100;

QString tooSmallMessage()
{
    return QStringLiteral("ClickHouse Error: memory buffer too small: enlarge buffer.");
}

} // namespace

int ClickHouseReader::init()
{
    close();
    // A stop asked for from here on ends the run, also before it started.
    buffers.clearStop();
    columnCount = 0;
    return 0;
}

void ClickHouseReader::setComputeFunction()
{
    computeFunction = static_cast<ComputeFunction>(&ClickHouseReader::firstRow);
}

void ClickHouseReader::wakeAll()
{
    buffers.requestStop();
}

int ClickHouseReader::close()
{
    if (worker) {
        const std::unique_ptr<ClickHouseThread> w = std::move(worker);
        buffers.requestStop();
        w->wait();
    }
    buffers.release();
    cellArea.reset();
    cellCapacity = 0;
    heldLines.clear();
    return 0;
}

size_t ClickHouseReader::onResponseData(char* data, size_t size, size_t count, void* action)
{
    ClickHouseReader* reader = static_cast<ClickHouseReader*>(action);
    return reader->buffers.put(data, size * count) ? count : 0;
}

char ClickHouseReader::firstRow()
{
    if (buffers.stopping() || (globalParameters && globalParameters->runStatus != GlobalParameters::Running))
        return 1;
    RunSettings settings(this);
    const QueryRequest request = readerRequest(this, settings);
    if (settings.refused())
        return 1;
    if (!openCurlEngine(*curlEngine, curlFolder))
        return failRun(this, QStringLiteral("ERROR loading curl engine"));
    const QString addressProblem = httpAddressProblem(settings.text(url));
    if (!addressProblem.isEmpty())
        return failRun(this, QStringLiteral("ClickHouse Error: ") + addressProblem + QLatin1Char('.'));
    if (bufferSize < 1 || bufferSize > kMaxBufferSize)
        return failRun(this, QStringLiteral("ClickHouse Error: bufferSize must be between 1 and %1 (MB), not %2.")
                                 .arg(kMaxBufferSize)
                                 .arg(bufferSize));
    if (!buffers.allocate(static_cast<size_t>(bufferSize) << 20))
        return failRun(this, QStringLiteral("ClickHouse Error: not enough memory for the response buffers (4 x %1 MB).")
                                 .arg(bufferSize));
    buffers.start();
    outcome = QueryOutcome();
    rowNumber = 0;
    heldLines.clear();
    asItStands.clear();
    notUtf8.clear();
    worker = std::make_unique<ClickHouseThread>(this, request);
    worker->start(QThread::InheritPriority);
    buffers.waitFirst();
    if (buffers.stopping()) {
        close();
        return 1;
    }
    computeFunction = static_cast<ComputeFunction>(&ClickHouseReader::nextRow);

    const char* begin;
    const char* end;
    const ResponseBuffers::Next header = buffers.headerLine(&begin, &end);
    if (header == ResponseBuffers::Stopped) {
        close();
        return 1;
    }
    if (header == ResponseBuffers::TooLong) {
        close();
        return failRun(this, tooSmallMessage());
    }
    if (header == ResponseBuffers::Unterminated) {
        // No whole line: a failed request, an error in place of the result,
        // no answer at all (a statement without rows), or a cut one.
        if (outcome.kind != QueryOutcome::Done)
            return endOfResponse();
        if (const char* marker = findExceptionMarker(begin, end, outcome.exceptionTag))
            return collectTaggedError(marker, end);
        if (outcome.exceptionTag.isEmpty() && looksLikeServerException(begin, end))
            return endOfResponse(QString::fromUtf8(begin, int(end - begin)));
        if (begin != end)
            return cutAnswer(begin, end);
        return noRows();
    }
    if (buffers.atEnd() && outcome.kind != QueryOutcome::Done)
        return endOfResponse();
    if (buffers.atEnd()) {
        // The names and nothing after them: an error in their place, or a
        // result without rows.
        if (const char* marker = findExceptionMarker(begin, end, outcome.exceptionTag))
            return collectTaggedError(marker, end);
        if (outcome.exceptionTag.isEmpty() && looksLikeServerException(begin, end))
            return endOfResponse(QString::fromUtf8(begin, int(end - begin)));
    }
    columnCount = 1;
    for (const char* p = begin; p != end; ++p)
        if (*p == '\t')
            ++columnCount;
    if (!reserveCells(end - begin))
        return 1;
    OneRow* out = getOutputRowForOutputPin(0);
    out->setNumberOfColumns(columnCount);
    if (!parseLine(begin, end))
        return 1;
    QString scratch;
    for (int i = 0; i < columnCount; ++i)
        out->setColName(i, out->col(i, scratch));
    asItStands.fill(0, columnCount);
    notUtf8.fill(0, columnCount + 1);
    if (buffers.atEnd())
        return noRows();
    if (worker->sent().typesLine) {
        const char r = learnTypes(worker->sent().typesAsRow);
        if (r != kGoOn)
            return r;
    }
    return nextRow();
}

// No data row. The names, when they came, still give the output's columns.
char ClickHouseReader::noRows()
{
    if (columnCount == 0)
        getOutputRowForOutputPin(0)->setNumberOfColumns(0);
    close();
    if (noWarning)
        return 1;
    hasWarning = true;
    MainUI::addLog(2, QStringLiteral("ClickHouse: No rows?"));
    return 1;
}

// A non-empty answer that does not end with a line feed was cut: what
// follows its last line feed is no row.
char ClickHouseReader::cutAnswer(const char* begin, const char* end)
{
    QString shown = QString::fromUtf8(begin, int(std::min<ptrdiff_t>(end - begin, kCutShownBytes)));
    if (end - begin > kCutShownBytes)
        shown += QStringLiteral("...");
    close();
    if (columnCount == 0)
        return failRun(this, QStringLiteral("ClickHouse Error: the answer ends without a line feed, inside its first "
                                            "line: '%1'.")
                                 .arg(shown));
    return failRun(this, QStringLiteral("ClickHouse Error: the answer ends without a line feed, inside the line "
                                        "after row %1 ('%2'): it was cut; the rows before it were passed on.")
                             .arg(rowNumber)
                             .arg(shown));
}

// The line after the names gives the column types: arrays and tuples are
// passed on as the server wrote them. When the statement named the format
// with types itself, the line is passed on as the first row.
char ClickHouseReader::learnTypes(bool passOnTypes)
{
    const char* begin;
    const char* end;
    const ResponseBuffers::Next next = buffers.nextLine(&begin, &end);
    switch (next) {
    case ResponseBuffers::Stopped:
        close();
        return 1;
    case ResponseBuffers::TooLong:
        close();
        return failRun(this, tooSmallMessage());
    case ResponseBuffers::End:
        return outcome.kind != QueryOutcome::Done ? endOfResponse() : noRows();
    case ResponseBuffers::Line:
    case ResponseBuffers::Unterminated:
        break;
    }
    if (next == ResponseBuffers::Unterminated && outcome.kind != QueryOutcome::Done)
        return endOfResponse();
    if (!outcome.exceptionTag.isEmpty()) {
        if (const char* marker = findExceptionMarker(begin, end, outcome.exceptionTag))
            return collectTaggedError(marker, end);
    } else if (looksLikeServerException(begin, end)) {
        return endOfResponse(QString::fromUtf8(begin, int(end - begin)));
    }
    if (next == ResponseBuffers::Unterminated)
        return cutAnswer(begin, end);
    if (!isTypesLine(begin, end, columnCount)) {
        // A server that says it sends the types must send them; one that
        // does not say may send none: the line is the first row.
        if (outcome.format.startsWith("TabSeparatedWithNamesAndTypes") ||
            outcome.format.startsWith("TSVWithNamesAndTypes")) {
            const QString shown = QString::fromUtf8(begin, int(std::min<ptrdiff_t>(end - begin, kCutShownBytes)));
            close();
            return failRun(this, QStringLiteral("ClickHouse Error: the line after the %1 column names does not give "
                                                "their types: '%2'.")
                                     .arg(columnCount)
                                     .arg(shown));
        }
        return emitLine(begin, end);
    }
    const QList<QByteArray> types = QByteArray(begin, int(end - begin)).split('\t');
    for (int i = 0; i < columnCount; ++i)
        asItStands[i] = isCompositeType(types[i]) ? 1 : 0;
    if (passOnTypes)
        return emitLine(begin, end);
    if (buffers.atEnd())
        return noRows();
    return kGoOn;
}

char ClickHouseReader::nextRow()
{
    if (buffers.stopping() || (globalParameters && globalParameters->runStatus != GlobalParameters::Running)) {
        close();
        return 1;
    }
    if (!heldLines.isEmpty()) {
        const QByteArray line = heldLines.takeFirst();
        return emitLine(line.constData(), line.constData() + line.size());
    }
    const char* begin;
    const char* end;
    const ResponseBuffers::Next next = buffers.nextLine(&begin, &end);
    switch (next) {
    case ResponseBuffers::Line:
        break;
    case ResponseBuffers::Unterminated:
        // What is left of a transfer that broke off is no row.
        if (outcome.kind != QueryOutcome::Done)
            return endOfResponse();
        break;
    case ResponseBuffers::End:
        return endOfResponse();
    case ResponseBuffers::TooLong:
        close();
        return failRun(this, QStringLiteral("ClickHouse Error2: memory buffer too small: enlarge buffer."));
    case ResponseBuffers::Stopped:
        close();
        return 1;
    }
    if (!outcome.exceptionTag.isEmpty()) {
        if (const char* marker = findExceptionMarker(begin, end, outcome.exceptionTag))
            return collectTaggedError(marker, end);
    } else if (looksLikeServerException(begin, end)) {
        return checkAppendedError(begin, end);
    }
    if (next == ResponseBuffers::Unterminated)
        return cutAnswer(begin, end);
    return emitLine(begin, end);
}

char ClickHouseReader::emitLine(const char* begin, const char* end)
{
    ++rowNumber;
    if (!reserveCells(end - begin) || !parseLine(begin, end))
        return 1;
    if (notUtf8.size() > columnCount && notUtf8.at(columnCount) == 1)
        warnNotUtf8();
    setRowReadyForOutput(0);
    return 0;
}

char ClickHouseReader::endOfResponse(const QString& serverError)
{
    close();
    if (!serverError.isEmpty())
        return failRun(this, QStringLiteral("ClickHouse Error: ") + serverError);
    switch (outcome.kind) {
    case QueryOutcome::Done:
    case QueryOutcome::Stopped:
        break;
    case QueryOutcome::Failed:
        return failRun(this, outcome.message);
    }
    return 1;
}

// The line starts like the error a server appends once rows were sent. It is
// that error when the response ends within a few lines; otherwise it and the
// lines read after it are rows.
char ClickHouseReader::checkAppendedError(const char* begin, const char* end)
{
    QList<QByteArray> lines{QByteArray(begin, int(end - begin))};
    int bytes = lines.first().size();
    for (;;) {
        const char* b;
        const char* e;
        const ResponseBuffers::Next next = buffers.nextLine(&b, &e);
        if (next == ResponseBuffers::Stopped) {
            close();
            return 1;
        }
        if (next == ResponseBuffers::TooLong) {
            close();
            return failRun(this, QStringLiteral("ClickHouse Error2: memory buffer too small: enlarge buffer."));
        }
        if (next != ResponseBuffers::End)
            lines.append(QByteArray(b, int(e - b)));
        if (next == ResponseBuffers::End || next == ResponseBuffers::Unterminated) {
            QByteArray text;
            for (const QByteArray& line : lines)
                text += line + '\n';
            return endOfResponse(QString::fromUtf8(text.trimmed()));
        }
        bytes += lines.last().size();
        if (lines.size() > kErrorLinesMax || bytes > kErrorBytesMax)
            break;
    }
    heldLines = lines;
    const QByteArray line = heldLines.takeFirst();
    return emitLine(line.constData(), line.constData() + line.size());
}

// The response names an exception tag and the line holds its opening
// marker: the rest of the response is the error.
char ClickHouseReader::collectTaggedError(const char* marker, const char* end)
{
    const char* text = marker + 13 + outcome.exceptionTag.size();
    QByteArray collected(text, int(end - text));
    for (;;) {
        const char* b;
        const char* e;
        const ResponseBuffers::Next next = buffers.nextLine(&b, &e);
        if (next == ResponseBuffers::Stopped) {
            close();
            return 1;
        }
        if (next == ResponseBuffers::Line || next == ResponseBuffers::Unterminated) {
            if (collected.size() < kErrorBytesMax)
                collected += '\n' + QByteArray(b, int(e - b));
        }
        if (next != ResponseBuffers::Line)
            break;
    }
    QString message = QString::fromUtf8(taggedExceptionMessage(collected, outcome.exceptionTag));
    if (message.isEmpty())
        message = QStringLiteral("the server reported an error after sending rows");
    return endOfResponse(message);
}

bool ClickHouseReader::reserveCells(size_t lineLength)
{
    const size_t needed = cellAreaNeeded(columnCount, lineLength);
    if (needed <= cellCapacity)
        return true;
    cellArea.reset();
    cellCapacity = needed + 100;
    cellArea.reset(new (std::nothrow) char[cellCapacity]);
    if (cellArea)
        return true;
    cellCapacity = 0;
    close();
    // The cells of a line share one area: the row is named, no column.
    if (rowNumber == 0)
        failRun(this, QStringLiteral("ClickHouse Error: not enough memory for the column names (a line of %1 bytes).")
                          .arg(lineLength));
    else
        failRun(this, QStringLiteral("ClickHouse Error: not enough memory for row %1 (a line of %2 bytes).")
                          .arg(rowNumber)
                          .arg(lineLength));
    return false;
}

bool ClickHouseReader::parseLine(const char* begin, const char* end)
{
    OneRow* out = getOutputRowForOutputPin(0);
    const bool typed = asItStands.size() == columnCount;
    const int column = parseTSVLine(begin, end, cellArea.get(), out->getAllColForWrite(), columnCount, trim,
                                    typed ? reinterpret_cast<const unsigned char*>(asItStands.constData()) : nullptr,
                                    typed ? reinterpret_cast<unsigned char*>(notUtf8.data()) : nullptr);
    if (column < 0)
        return true;
    close();
    const uint32_t most = cells::kMaxTextUnits;
    if (rowNumber == 0)
        failRun(this, QStringLiteral("ClickHouse Error: the name of column %1 is too long for one cell (more than %2 "
                                     "characters).")
                          .arg(column + 1)
                          .arg(most));
    else
        failRun(this, QStringLiteral("ClickHouse Error: the value of column '%1' in row %2 is too long for one cell "
                                     "(more than %3 characters).")
                          .arg(out->colName(column))
                          .arg(rowNumber)
                          .arg(most));
    return false;
}

// Once per column and run: such bytes are read as Latin-1 characters, which
// are other bytes when written back.
void ClickHouseReader::warnNotUtf8()
{
    notUtf8[columnCount] = 0;
    OneRow* out = getOutputRowForOutputPin(0);
    for (int i = 0; i < columnCount; ++i) {
        if (notUtf8.at(i) != 1)
            continue;
        notUtf8[i] = 2;
        hasWarning = true;
        MainUI::addLog(2, QStringLiteral("WARNING: ClickHouse: column '%1' holds bytes that are not UTF-8 (first in "
                                         "row %2); they are read as Latin-1 characters, so they are not the same "
                                         "bytes when written back.")
                              .arg(out->colName(i))
                              .arg(rowNumber));
    }
}
