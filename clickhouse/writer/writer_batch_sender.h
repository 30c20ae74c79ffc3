// Sends one batch at a time on a thread of its own, so that the writer goes
// on formatting the next batch meanwhile. The body is read straight from the
// writer's buffer, which must stay untouched until wait() returns.
#pragma once

#include "clickhouse/transport/curl_program.h"

#include <QByteArray>
#include <QStringList>

#include <thread>

class GlobalParameters;

class WriterBatchSender {
public:
    explicit WriterBatchSender(CurlProgram& curl) : curl(curl) {}
    ~WriterBatchSender();
    WriterBatchSender(const WriterBatchSender&) = delete;
    WriterBatchSender& operator=(const WriterBatchSender&) = delete;

    // Starts sending head and body, or the file bodyFile (>= 0) holding
    // both; no send may be under way.
    void start(const GlobalParameters* parameters, const QString& url, const QStringList& arguments,
               const QByteArray& head, const char* body, qint64 bodySize, int bodyFile);
    bool busy() const { return worker.joinable(); }
    // Waits for the send under way and gives what it came to.
    CurlOutcome wait();
    // Kills the send under way (from any thread) and waits for it.
    void stop();

private:
    CurlProgram& curl;
    std::thread worker;
    CurlOutcome outcome;
};
