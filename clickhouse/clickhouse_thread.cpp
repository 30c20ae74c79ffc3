/*
 * Collects the request from the reader's settings in the constructor, then performs it on the
 * worker thread, with the response going into the reader's buffers.
 */
#include "clickhouse_thread.h"

#include "clickhouse_reader.h"

#include "host/command_line.h"

ClickHouseThread::ClickHouseThread(ClickHouseReader* reader) : reader(reader)
{
    request.url = detach(reader->url);
    request.readOnly = reader->readOnly;
    request.authenMode = reader->authenMode;
    request.login = detach(reader->expandString(reader->login));
    request.password = detach(reader->expandSecret(reader->password));
    request.sql = detach(reader->expandString(reader->sql));
    request.retry = reader->retry;
    request.debug = reader->debug;
}

void ClickHouseThread::run()
{
    performQuery(*reader->curlEngine, request, reader->buffers.stopFlag(), &ClickHouseReader::onResponseData, reader,
                 &reader->outcome);
    // Called whether the query succeeded or not, and after outcome is filled in, so that the
    // waiting reader wakes up.
    reader->buffers.finish();
}
