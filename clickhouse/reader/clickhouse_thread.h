// The reader's worker: makes the HTTP request and feeds the response buffers.
#pragma once

#include "clickhouse/transport/curl_query.h"

#include <QThread>

class ClickHouseReader;
class RunSettings;

// The reader's request, its settings expanded through settings; the caller
// checks settings.refused() before sending it.
QueryRequest readerRequest(ClickHouseReader* reader, RunSettings& settings);

class ClickHouseThread : public QThread {
public:
    ClickHouseThread(ClickHouseReader* reader, const QueryRequest& request);
    // The statement, variables expanded.
    const QString& statement() const { return request.sql; }

protected:
    void run() override;

private:
    ClickHouseReader* reader;
    QueryRequest request;
};
