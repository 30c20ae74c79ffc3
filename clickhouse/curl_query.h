// The reader's HTTP request, made in-process through libcurl.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstddef>

class ActionItem;
struct CurlEngine;

struct QueryRequest {
    QString url;
    bool readOnly = true; // GET, else POST
    int authenMode = 0;   // 0: ClickHouse headers, else HTTP Basic
    QString login;        // expanded
    QString password;     // expanded
    QString sql;          // expanded
    int retry = 5;        // attempts
    bool debug = false;
};

// Receives the response body; returns count to go on, 0 to abort.
using ResponseWriter = size_t (*)(char* data, size_t size, size_t count, void* user);

// The request body: the statement as UTF-8 with every TAB sent as "\t".
QByteArray queryBody(const QString& sql);
// The header lines of the request, in order.
QList<QByteArray> queryHeaders(const QueryRequest& request);

// Makes the request and hands the response body to write. Reports through
// action: a server error ("ClickHouse Error: " and its text) or a transfer
// that broke after part of the response arrived marks the run failed; when
// every attempt fails to get a response, only hasError is set. stop ends the
// transfer early, stalled or not.
void performQuery(const CurlEngine& engine, const QueryRequest& request, const std::atomic<bool>& stop,
                  ResponseWriter write, void* user, ActionItem* action);
