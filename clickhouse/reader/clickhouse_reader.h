// The ClickHouse reader: runs one statement over the server's HTTP interface
// and outputs the result rows, every column as text. A worker thread makes
// the request and streams the response into two buffers; the compute thread
// parses them line by line while the download goes on.
// Functions returning bool return true when they worked.
#pragma once

#include "clickhouse/clickhouse_login.h"
#include "response_buffers.h"
#include "clickhouse/transport/curl_query.h"

#include "host/row_buffer.h"
#include "common/action_descriptors.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

class ClickHouseThread;
struct CurlEngine;

class ClickHouseReader : public DescribedAction<ClickHouseReader, ClickHouseAction>, public ClickHouseLogin {
public:
    ClickHouseReader(XMLNode node, GlobalParameters* parameters);
    ~ClickHouseReader() override;

    UpdateClassWidget* createEditor(QWidget* parent) override;
    void save(QTextStream& out, const QString& indent) override;
    int init() override;
    int close() override;
    void setComputeFunction() override;
    void wakeAll() override;

    // Settings, named like their XML attributes (the connection: ClickHouseLogin).
    QString sql;
    int bufferSize = 10; // MB per response buffer
    int retry = 5;
    int authenMode = 0; // 0: ClickHouse headers, else HTTP Basic
    bool debug = false;
    bool trim = true;
    bool readOnly = true;
    bool noWarning = false;
    int operation = 0;
    QString col;

    // Where libcurl is loaded from (empty: the application folder) and the
    // entry-point table it is loaded into (the process-wide one by default).
    QString curlFolder;
    CurlEngine* curlEngine;

    // libcurl write callback of the request: hands the response to the parser.
    static size_t onResponseData(char* data, size_t size, size_t count, void* action);

    // Shared with the worker thread; the outcome is written by the worker
    // before it hands over its last buffer.
    ResponseBuffers buffers;
    QueryOutcome outcome;

private:
    char firstRow();
    char nextRow();
    char emitLine(const char* begin, const char* end);
    char endOfResponse(const QString& serverError = QString());
    char collectTaggedError(const char* marker, const char* end);
    char checkAppendedError(const char* begin, const char* end);
    bool reserveCells(size_t lineLength);
    bool parseLine(const char* begin, const char* end);
    char learnTypes(bool passOnTypes);
    char noRows();
    char cutAnswer(const char* begin, const char* end);
    void warnNotUtf8();

    std::unique_ptr<ClickHouseThread> worker;
    // The cells of the line being parsed.
    std::unique_ptr<char[]> cellArea;
    size_t cellCapacity = 0;
    int columnCount = 0;
    // Per column: an array or tuple, passed on as the server's own text.
    QByteArray asItStands;
    // Per column, and one more for "any": values held bytes that are not
    // UTF-8 (1), and the warning was logged (2).
    QByteArray notUtf8;
    long long rowNumber = 0; // data rows parsed so far
    // Lines that looked like an appended server error but were followed by
    // more data: they are rows after all, passed on before what follows.
    QList<QByteArray> heldLines;
};
