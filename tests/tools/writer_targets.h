// The three writers as dravik-run documents against the private PostgreSQL
// and ClickHouse servers and an OCI stand-in database, with a table of
// (ID, NAME) per run and the IDs it holds.
#pragma once

#include "dravik_run_process.h"

#include "clickhouse/clickhouse_test_server.h"
#include "postgres/pg_test_server.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

namespace writertarget {

enum class Server { Postgres, ClickHouse, Oracle };

// One writer set-up: the element's own attributes and the server it writes to.
struct Target {
    const char* name;
    Server server;
    const char* attributes;
    bool grouped = false;    // upsertPostgre with commitInterval: no status column
    bool singleRows = false; // each row written as it comes: nothing waits
};

// The connection attributes of an element on the server (for Oracle: the
// stand-in's database file).
inline QByteArray connectionAttributes(Server server, const QString& dbFile = QString())
{
    switch (server) {
    case Server::Postgres: {
        const pgtest::Server& s = pgtest::server();
        return QStringLiteral(" host='%1' port='%2' db='%3' login='%4' password='%5' ep='0'")
            .arg(s.host(), s.port(), s.db(), s.user(), s.password())
            .toUtf8();
    }
    case Server::ClickHouse:
        return " url='" + chtest::serverUrl().toUtf8() + "' login='default'";
    case Server::Oracle:
        return " connString='" + dbFile.toUtf8() + "' user='scott' password='tiger' ep='0'";
    }
    return QByteArray();
}

inline QString statusColumn(const Target& t)
{
    switch (t.server) {
    case Server::Postgres: return QStringLiteral("Postgre_Status_1");
    case Server::ClickHouse: return QStringLiteral("ClickHouse_Status_1");
    case Server::Oracle: return QStringLiteral("Oracle_Status_1");
    }
    return QString();
}

inline QString uniqueName(const char* what)
{
    static int serial = 0;
    return QStringLiteral("wt_%1_%2_%3").arg(QCoreApplication::applicationPid()).arg(QLatin1String(what)).arg(++serial);
}

// Runs the sqlite3 shell on the stand-in's database file.
inline QString sqlite(const QString& file, const QString& script)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), QStringLiteral("-bail"), file});
    EXPECT_TRUE(p.waitForStarted());
    p.write(script.toUtf8());
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A table on the target's server; names in upper case, quoted where the
// server would fold them, so they match the writer's quoted input names.
class Table {
public:
    // columns: the SQL column list, e.g. "\"ID\" ..."; for Oracle the
    // database file is made in folder.
    Table(Server server, const QString& folder, const QString& columns) : server(server)
    {
        name = uniqueName("t");
        switch (server) {
        case Server::Postgres:
            pgtest::server().psql("create table " + name + " (" + columns + ")");
            break;
        case Server::ClickHouse:
            chtest::query(("CREATE TABLE " + name + " (" + columns + ") ENGINE = Memory").toUtf8());
            break;
        case Server::Oracle:
            dbFile = folder + QStringLiteral("/oci.db");
            sqlite(dbFile, "CREATE TABLE IF NOT EXISTS oci_users (name TEXT PRIMARY KEY, password TEXT);\n"
                           "INSERT OR IGNORE INTO oci_users VALUES ('scott', 'tiger');\n"
                           "CREATE TABLE "
                               + name.toUpper() + " (" + columns + ");\n");
            name = name.toUpper();
            break;
        }
    }
    ~Table()
    {
        if (server == Server::Postgres)
            pgtest::server().psql("drop table if exists " + name);
        else if (server == Server::ClickHouse)
            chtest::query(("DROP TABLE IF EXISTS " + name).toUtf8());
    }

    // The result of a query on the table, one row a line, fields by '|'.
    QString select(const QString& what, const QString& order) const
    {
        const QString sql = "SELECT " + what + " FROM " + name + " ORDER BY " + order;
        switch (server) {
        case Server::Postgres:
            return pgtest::server().psql(sql).trimmed();
        case Server::ClickHouse:
            return QString::fromUtf8(chtest::query((sql + " FORMAT CSV").toUtf8()))
                .replace(QLatin1Char(','), QLatin1Char('|'))
                .trimmed();
        case Server::Oracle:
            return sqlite(dbFile, sql + ";\n").trimmed();
        }
        return QString();
    }

    QByteArray connection() const { return connectionAttributes(server, dbFile); }

    Server server;
    QString name;
    QString dbFile;
};

// The writer element of target t writing into table.
inline QByteArray writerElement(const Target& t, const Table& table)
{
    const char* element = t.server == Server::Postgres ? "upsertPostgre"
                          : t.server == Server::ClickHouse ? "upsertClickHouse"
                                                           : "upsertOCI";
    return "<" + QByteArray(element) + " version='3.01'" + table.connection() + " table='" + table.name.toUtf8()
           + "' " + t.attributes + ">\n  <keyCols>ID</keyCols>\n  <updateCols></updateCols>\n</" + element + ">\n";
}

// Column types of an (ID, NAME) table on a server.
inline QString idNameColumns(Server server)
{
    switch (server) {
    case Server::Postgres: return QStringLiteral("\"ID\" int primary key, \"NAME\" text");
    case Server::ClickHouse: return QStringLiteral("ID UInt32, NAME String");
    case Server::Oracle: return QStringLiteral("ID NUMBER(10) PRIMARY KEY, NAME VARCHAR2(40)");
    }
    return QString();
}

// The IDs of output CSV rows passed on with status OK (every row when the
// writer groups rows in a transaction and gives no status), one a line.
inline QString okIds(const QByteArray& csv, const Target& t)
{
    QStringList ids;
    const QList<QByteArray> lines = csv.split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(',');
        if (fields.size() < 2)
            continue;
        if (t.grouped || fields.last() == "OK")
            ids.append(QString::fromUtf8(fields.first()));
    }
    return ids.join(QLatin1Char('\n'));
}

} // namespace writertarget
