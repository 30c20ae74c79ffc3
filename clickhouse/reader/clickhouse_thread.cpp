#include "clickhouse_thread.h"

#include "clickhouse_reader.h"

#include "clickhouse/statement_format.h"
#include "clickhouse/transport/http_address.h"

#include "common/run_settings.h"

#include "host/detach.h"

QueryRequest readerRequest(ClickHouseReader* reader, RunSettings& settings)
{
    QueryRequest request;
    request.url = detach(httpAddress(settings.text(reader->url)));
    request.readOnly = reader->readOnly;
    request.authenMode = reader->authenMode;
    request.login = detach(settings.text(reader->login));
    request.password = detach(settings.secret(reader->password));
    const SentStatement sent = sentStatement(settings.text(reader->sql));
    request.sql = detach(sent.sql);
    request.typesLine = sent.typesLine;
    request.typesAsRow = sent.typesAsRow;
    request.retry = reader->retry;
    request.debug = reader->debug;
    return request;
}

ClickHouseThread::ClickHouseThread(ClickHouseReader* reader, const QueryRequest& request)
    : reader(reader), request(request)
{
}

void ClickHouseThread::run()
{
    performQuery(*reader->curlEngine, request, reader->buffers.stopFlag(), &ClickHouseReader::onResponseData, reader,
                 &reader->outcome);
    reader->buffers.finish();
}
