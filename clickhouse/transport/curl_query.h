// The reader's HTTP request, made in-process through libcurl.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstddef>

struct CurlEngine;

struct QueryRequest {
    QString url;
    bool readOnly = true; // GET, else POST
    int authenMode = 0;   // 0: ClickHouse headers, else HTTP Basic
    QString login;        // expanded
    QString password;     // expanded
    QString sql;          // expanded, as sent
    // What the answer holds between the column names and the rows, decided
    // with the statement as sent: the line of types, and whether it is
    // passed on as a row.
    bool typesLine = true;
    bool typesAsRow = false;
    int retry = 5;        // attempts
    bool debug = false;
};

// What a request came to. It is reported by the thread that parses the
// response, once it has read what arrived, so that a server error appended
// to the rows is preferred to the broken transfer it may come with.
struct QueryOutcome {
    enum Kind {
        Done,      // a complete response that is no server error
        Failed,    // message says why
        Stopped,
    };
    Kind kind = Done;
    QString message;
    // The response's exception tag: a server error appended to the body is
    // framed by it.
    QByteArray exceptionTag;
    // The format the server says the body is in (X-ClickHouse-Format),
    // empty when it does not say.
    QByteArray format;
};

// Receives the response body; returns count to go on, 0 to abort.
using ResponseWriter = size_t (*)(char* data, size_t size, size_t count, void* user);

// The header lines of the request, in order.
QList<QByteArray> queryHeaders(const QueryRequest& request);
// The address asked for: the result comes with its column names and types
// whatever the server version, unless the statement names a format of its
// own.
QByteArray queryUrl(const QString& url);

// Makes the request and hands the response body to write. A response with
// another status than 200 (a redirect too: it is not followed) fails, with
// its body as the message instead; so does one in a content encoding, as
// none is asked for. Only a failure to connect
// is tried again, after a growing pause. stop ends the transfer, or a pause,
// early. outcome->exceptionTag and outcome->format are set before the first
// body byte is written.
void performQuery(const CurlEngine& engine, const QueryRequest& request, const std::atomic<bool>& stop,
                  ResponseWriter write, void* user, QueryOutcome* outcome);
