// Settings shared by both ClickHouse actions.
#pragma once

#include <QString>

// A server on the local machine, plain HTTP.
inline QString defaultClickHouseUrl()
{
    return QStringLiteral("http://localhost:8123");
}
