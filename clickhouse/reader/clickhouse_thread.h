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
    // The request as made: the statement as sent and what its answer holds.
    const QueryRequest& sent() const { return request; }

protected:
    void run() override;

private:
    ClickHouseReader* reader;
    QueryRequest request;
};
