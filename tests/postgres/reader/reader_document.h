// A dravik-run document holding one Postgres reader on the test server.
#pragma once

#include "postgres/pg_test_server.h"

#include <QByteArray>
#include <QString>

inline QByteArray readerDocument(const QString& sql, int operation, bool binary)
{
    const pgtest::Server& s = pgtest::server();
    return QStringLiteral("<document>\n<Postgres version='4.02' operation='%1' binary='%2' host='%3' port='%4' "
                          "db='%5' login='%6' password='%7' ep='0'>\n<sql>%8</sql>\n</Postgres>\n</document>\n")
        .arg(operation)
        .arg(binary ? 1 : 0)
        .arg(s.host(), s.port(), s.db(), s.user(), s.password(), sql.toHtmlEscaped())
        .toUtf8();
}
