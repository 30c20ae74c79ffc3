// The reader's worker: makes the HTTP request and feeds the response buffers.
#pragma once

#include "transport/curl_query.h"

#include <QThread>

class ClickHouseReader;

class ClickHouseThread : public QThread {
public:
    // Takes the request from the reader's settings, variables expanded.
    explicit ClickHouseThread(ClickHouseReader* reader);
    // The statement, variables expanded.
    const QString& statement() const { return request.sql; }

protected:
    void run() override;

private:
    ClickHouseReader* reader;
    QueryRequest request;
};
