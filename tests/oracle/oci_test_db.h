// SQLite database files for the Oracle actions run through the OCI stand-in:
// made and inspected with the sqlite3 shell, and actions connected to them.
#pragma once

#include "oracle/reader/oracle_reader.h"
#include "oracle/writer/oracle_writer.h"

#include "support/action_harness.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace ocitest {

// Each test gets its own SQLite file, filled through the sqlite3 shell, and an Oracle reader or
// writer whose connection points at it. The login row stored by the Database constructor and the
// credentials set by connect come from the same two constants, so they always match. The Database
// must outlive the run of an action connected to it, because its temporary directory is deleted
// with it.
const char kUser[] = "scott";
const char kPassword[] = "tiger";

// Runs the sqlite3 shell on file with script as its input; its output.
inline QString sqlite(const QString& file, const QString& script)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), QStringLiteral("-bail"), file});
    EXPECT_TRUE(p.waitForStarted()) << "sqlite3 did not start";
    p.write(script.toUtf8());
    // The shell reads its script until end of input, so without this close it would not exit and
    // the wait below would run into its two-minute limit.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString() << "\n" << script.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A database file with the login table and the tables of schema.
class Database {
public:
    explicit Database(const QString& schema = QString())
    {
        EXPECT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("test.db"));
        // The schema is appended after arg() has filled in the login, so a "%1" inside a schema,
        // as in LIKE 'a%1', stays as written. An empty schema leaves just the login table.
        sqlite(path, QStringLiteral("CREATE TABLE oci_users (name TEXT PRIMARY KEY, password TEXT);\n"
                                    "INSERT INTO oci_users VALUES ('%1', '%2');\n")
                         .arg(QLatin1String(kUser), QLatin1String(kPassword))
                         + schema);
    }
    QString run(const QString& script) const { return sqlite(path, script); }

    QTemporaryDir dir;
    QString path;
};

inline void connect(OciConnection& c, const Database& db)
{
    c.connString = db.path;
    c.user = QLatin1String(kUser);
    c.password = QLatin1String(kPassword);
}

inline std::unique_ptr<OracleReader> reader(GlobalParameters* params, const Database& db, const QString& sql,
                                            int rowBuffer = 1000)
{
    // The action is built from an empty node, so its settings are assigned to its fields
    // afterwards, before the caller runs it.
    auto r = std::make_unique<OracleReader>(XMLNode::emptyNode(), params);
    connect(r->connection, db);
    r->connection.rowBuffer = rowBuffer;
    r->SQL = sql;
    return r;
}

inline std::unique_ptr<OracleWriter> writer(GlobalParameters* params, const Database& db, const QString& table,
                                            int operation = 0, int rowBuffer = 1000)
{
    auto w = std::make_unique<OracleWriter>(XMLNode::emptyNode(), params);
    connect(w->connection, db);
    w->connection.rowBuffer = rowBuffer;
    w->table = table;
    w->operation = operation;
    return w;
}

inline QString levelTexts(const harness::RunResult& r)
{
    QString all;
    for (const harness::LogLine& l : r.log)
        all += QString::number(l.level) + ": " + l.text + "\n";
    return all;
}

} // namespace ocitest
