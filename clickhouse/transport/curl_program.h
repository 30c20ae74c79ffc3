// The writer's requests, each made by the curl program as a child process
// with the request body on its standard input.
// Functions returning bool return true when they worked.
#pragma once

#include "writer_child_process.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class ActionItem;
class GlobalParameters;

// What one request came to, kept so that a request made on another thread
// is reported on the compute thread, in order.
struct CurlOutcome {
    QStringList messages;    // logged at level 1, in order
    bool markFailed = false; // the run is marked failed after the messages
    bool failed = false;
    // Failed with the body sent, or part of it, and no answer: the server
    // may have stored it all the same.
    bool unanswered = false;
};

class CurlProgram {
public:
    CurlProgram() = default;
    ~CurlProgram();
    CurlProgram(const CurlProgram&) = delete;
    CurlProgram& operator=(const CurlProgram&) = delete;

    // Set up once per run.
    QString program;
    // Header lines with the credentials. They and the address (which may
    // hold a user and password too) reach curl as a configuration read from
    // an anonymous memory file that only the child inherits: never on its
    // command line, where any local user can see them, nor in a named file
    // that a crash would leave behind.
    QStringList headerLines;
    QStringList extraArguments; // the words of the writer's curlParam
    int retry = 5;              // connection errors tolerated per request
    int finishTimeoutMs = 600000;

    // Makes one request to url (http or https only, also for redirects):
    // the arguments, then the extra arguments; with a body, head and then
    // body go to standard input. A request is tried again only when no
    // connection was made, after a growing pause; an HTTP status of 400 or
    // more is a failure. True when the request worked; false on failure
    // (logged; the run marked failed unless it was stopped).
    [[nodiscard]] bool request(ActionItem* action, const QString& url, const QStringList& arguments, bool withBody,
                               const QByteArray& head = QByteArray(), const char* body = nullptr,
                               qint64 bodySize = 0);
    // The same request, reported to no one: safe on any thread, one request
    // at a time. The child is started and waited for on the calling thread,
    // as it is killed when the thread that started it ends. With bodyFile
    // (>= 0) the whole body is that file, read from its start by every
    // attempt, and head and body are not used.
    // With answer, the response body goes there instead of failing the
    // request.
    CurlOutcome perform(const GlobalParameters* parameters, const QString& url, const QStringList& arguments,
                        bool withBody, const QByteArray& head, const char* body, qint64 bodySize, int bodyFile = -1,
                        QByteArray* answer = nullptr);
    // Logs and marks what perform found; true when the request worked.
    [[nodiscard]] static bool reportOutcome(ActionItem* action, const CurlOutcome& outcome);

    // From any thread: kills a running child and refuses further requests
    // until reset (the run was stopped).
    void cancel();
    // Forgets the lines and a cancel; no request may be under way.
    void reset();

private:
    // Waits ms, in short steps; false once cancelled or stopped.
    bool pauseWhileRunning(int ms, const GlobalParameters* parameters);

    ChildGuard guard;
};

// The header lines that authenticate a request.
QStringList curlHeaderLines(int authenMode, const QString& login, const QString& password);
// The configuration text curl reads: url, header lines, the protocols
// allowed and the status written after the response.
QByteArray curlConfig(const QString& url, const QStringList& headerLines);
// ../curl/curl beside the application folder.
QString defaultCurlProgram();
