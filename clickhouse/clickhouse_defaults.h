// Settings shared by both ClickHouse actions.
#pragma once

#include <QString>

// A server on the local machine, plain HTTP.
inline QString defaultClickHouseUrl()
{
    return QStringLiteral("http://localhost:8123");
}

// The largest batch buffer of upsertClickHouse, in MB: its memory is taken
// as the lines need it, so the bound is the editor's.
constexpr int kWriterMaxBufferSize = 200000;
