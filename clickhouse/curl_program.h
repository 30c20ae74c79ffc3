// The writer's requests, each made by the curl program as a child process
// with the request body on its standard input.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class ActionItem;
class QProcess;

class CurlProgram {
public:
    CurlProgram() = default;
    ~CurlProgram();
    CurlProgram(const CurlProgram&) = delete;
    CurlProgram& operator=(const CurlProgram&) = delete;

    // Set up once per run.
    QString program;
    // Header lines with the credentials. They reach curl through a file only
    // the user can read, never on its command line, where any local user can
    // see them.
    QStringList headerLines;
    QStringList extraArguments; // the words of the writer's curlParam
    int retry = 5;              // connection errors tolerated per request
    int startTimeoutMs = 30000;
    int finishTimeoutMs = 600000;

    // Makes one request: arguments, then the header lines and the extra
    // arguments; with a body, head and then body go to standard input.
    // Returns true on failure (logged; the run marked failed unless it was
    // stopped).
    bool run(ActionItem* action, const QStringList& arguments, bool withBody, const QByteArray& head = QByteArray(),
             const char* body = nullptr, qint64 bodySize = 0);
    // Kills a child still running and forgets the process and the lines.
    void reset();

private:
    QProcess* process = nullptr;
};

// The header lines that authenticate a request.
QStringList curlHeaderLines(int authenMode, const QString& login, const QString& password);
// ../curl/curl beside the application folder.
QString defaultCurlProgram();
