/*
 * Runs the query on a worker thread and turns its tab-separated response into output rows. The
 * worker fills the response buffers through onResponseData while the compute thread takes lines
 * out of them. The first call goes to firstRow, which starts the worker, takes the column names
 * from the header line and switches computeFunction to nextRow, which delivers one row per call.
 * Both return 0 when a row is ready and 1 at the end or on failure.
 */
#include "clickhouse_reader.h"

#include "clickhouse_thread.h"
#include "curl_engine.h"
#include "tsv_parser.h"

#include "common/run_failure.h"
#include "host/main_ui.h"

#include <cstdlib>

namespace {

// Each buffer's size and the whole block (four of them) must stay within
// what a signed 32-bit byte count holds.
constexpr int kMaxBufferSize = 511;

QString tooSmallMessage()
{
    return QStringLiteral("ClickHouse Error: memory buffer too small: enlarge buffer.");
}

} // namespace

int ClickHouseReader::init()
{
    close();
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
    // The stop request comes before wait, so that the worker is told to give up before this thread
    // blocks on it. The buffers are released only afterwards, because the worker writes into them.
    if (worker) {
        ClickHouseThread* w = worker;
        worker = nullptr;
        buffers.requestStop();
        w->wait();
        delete w;
    }
    buffers.release();
    std::free(cellArea);
    cellArea = nullptr;
    // Pointer and capacity are reset together, so that reserveCells allocates again in the next
    // run.
    cellCapacity = 0;
    return 0;
}

size_t ClickHouseReader::onResponseData(char* data, size_t size, size_t count, void* action)
{
    ClickHouseReader* reader = static_cast<ClickHouseReader*>(action);
    // libcurl passes a size of 1, so returning count reports the data as taken; returning 0 makes
    // it abort the transfer.
    return reader->buffers.put(data, size * count) ? count : 0;
}

char ClickHouseReader::firstRow()
{
    if (loadCurlEngine(*curlEngine, curlFolder)) {
        MainUI::addLog(1, QStringLiteral("ERROR loading curl engine"));
        return 1;
    }
    if (bufferSize < 1 || bufferSize > kMaxBufferSize)
        return failRun(this, QStringLiteral("ClickHouse Error: bufferSize must be between 1 and %1 (MB), not %2.")
                                 .arg(kMaxBufferSize)
                                 .arg(bufferSize));
    // The shift turns MB into bytes: 10 becomes 10485760.
    if (!buffers.allocate(static_cast<size_t>(bufferSize) << 20))
        return failRun(this, QStringLiteral("ClickHouse Error: not enough memory for the response buffers (4 x %1 MB).")
                                 .arg(bufferSize));
    buffers.start();
    worker = new ClickHouseThread(this);
    worker->start(QThread::InheritPriority);
    buffers.waitFirst();
    // The worker may have failed, or the run may have been stopped, during the wait; there is then
    // no header to read.
    if (hasError || buffers.stopping()) {
        close();
        return 1;
    }
    computeFunction = static_cast<ComputeFunction>(&ClickHouseReader::nextRow);

    const char* begin;
    const char* end;
    const ResponseBuffers::Next header = buffers.headerLine(&begin, &end);
    // A header with nothing after it means an empty result, which is a warning and not a failed
    // run.
    if (header == ResponseBuffers::Line && buffers.atEnd()) {
        close();
        if (noWarning)
            return 1;
        hasWarning = true;
        MainUI::addLog(2, QStringLiteral("ClickHouse: No rows?"));
        return 1;
    }
    if (header != ResponseBuffers::Line) {
        close();
        return failRun(this, tooSmallMessage());
    }
    // Tabs inside values arrive escaped, so each raw tab separates two columns: "id\tname\ttotal"
    // has two tabs and three columns.
    columnCount = 1;
    for (const char* p = begin; p != end; ++p)
        if (*p == '\t')
            ++columnCount;
    // Needs columnCount, which is part of the size calculation.
    if (!reserveCells(end - begin))
        return 1;
    OneRow* out = getOutputRowForOutputPin(0);
    out->setNumberOfColumns(columnCount);
    // The header is parsed like a data line, and its cells are then copied into the column names.
    if (!parseLine(begin, end))
        return 1;
    QString scratch;
    for (int i = 0; i < columnCount; ++i)
        out->setColName(i, out->col(i, scratch));
    // Goes straight to the first data line, so the header is not passed on as a row.
    return nextRow();
}

char ClickHouseReader::nextRow()
{
    // Checked for each row, so a run stopped elsewhere ends here.
    if (globalParameters && globalParameters->runStatus != GlobalParameters::Running) {
        close();
        return 1;
    }
    const char* begin;
    const char* end;
    switch (buffers.nextLine(&begin, &end)) {
    case ResponseBuffers::Line:
        break;
    case ResponseBuffers::TooLong:
        close();
        return failRun(this, QStringLiteral("ClickHouse Error2: memory buffer too small: enlarge buffer."));
    default:
        close();
        return 1;
    }
    if (!reserveCells(end - begin) || !parseLine(begin, end))
        return 1;
    setRowReadyForOutput(0);
    return 0;
}

bool ClickHouseReader::reserveCells(size_t lineLength)
{
    const size_t needed = cellAreaNeeded(columnCount, lineLength);
    if (needed <= cellCapacity)
        return true;
    // The old cells are no longer needed, so free and malloc replace a copying realloc. The 100
    // spare bytes let slightly longer lines reuse the area.
    std::free(cellArea);
    cellCapacity = needed + 100;
    cellArea = static_cast<char*>(std::malloc(cellCapacity));
    if (cellArea)
        return true;
    cellCapacity = 0;
    close();
    failRun(this, QStringLiteral("ClickHouse Error: not enough memory for a line of %1 bytes.").arg(lineLength));
    return false;
}

bool ClickHouseReader::parseLine(const char* begin, const char* end)
{
    OneRow* out = getOutputRowForOutputPin(0);
    // The cells are written into cellArea, so reserveCells must have succeeded for this line
    // first.
    if (parseTSVLine(begin, end, cellArea, out->getAllColForWrite(), columnCount, trim))
        return true;
    close();
    failRun(this, QStringLiteral("ClickHouse Error: a value is too long for one cell."));
    return false;
}
