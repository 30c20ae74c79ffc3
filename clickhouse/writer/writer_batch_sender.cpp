#include "writer_batch_sender.h"

WriterBatchSender::~WriterBatchSender()
{
    stop();
}

void WriterBatchSender::start(const GlobalParameters* parameters, const QString& url, const QStringList& arguments,
                              const QByteArray& head, const char* body, qint64 bodySize, int bodyFile)
{
    outcome = CurlOutcome();
    // The child is started and waited for on the worker, which ends only
    // after it: the child's parent-death signal is tied to that thread.
    worker = std::thread([this, parameters, url, arguments, head, body, bodySize, bodyFile] {
        outcome = curl.perform(parameters, url, arguments, true, head, body, bodySize, bodyFile);
    });
}

CurlOutcome WriterBatchSender::wait()
{
    if (worker.joinable())
        worker.join();
    CurlOutcome done = outcome;
    outcome = CurlOutcome();
    return done;
}

void WriterBatchSender::stop()
{
    if (!worker.joinable())
        return;
    curl.cancel();
    worker.join();
}
