// The private server the PostgreSQL tests run against (started by the CTest
// fixture, see fixtures.cmake): its connection details and a psql helper
// that asks it what values are.
#pragma once

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTextStream>
#include <gtest/gtest.h>

namespace pgtest {

struct Server {
    QHash<QString, QString> info;
    QString error;

    QString value(const char* key) const { return info.value(QLatin1String(key)); }
    QString host() const { return value("PGHOST"); }
    QString port() const { return value("PGPORT"); }
    QString socketDir() const { return value("PG_SOCKET_DIR"); }
    QString user() const { return value("PGUSER"); }
    QString password() const { return value("PGPASSWORD"); }
    QString db() const { return value("PGDATABASE"); }

    // Runs SQL with psql as the given role; stdout, unaligned, no headers.
    // Without ok, a failure fails the test.
    QString psqlAs(const QString& role, const QString& rolePassword, const QString& database, const QString& sql,
                   bool* ok = nullptr) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PGPASSWORD", rolePassword);
        p.setProcessEnvironment(env);
        p.start(value("PG_BIN") + "/psql", {"-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", host(), "-p",
                                            port(), "-U", role, "-d", database, "-c", sql});
        p.waitForFinished(120000);
        const bool good = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (ok)
            *ok = good;
        else
            EXPECT_TRUE(good) << "psql failed: " << p.readAllStandardError().toStdString() << " for "
                              << sql.toStdString();
        QString out = QString::fromUtf8(p.readAllStandardOutput());
        if (out.endsWith('\n'))
            out.chop(1);
        return out;
    }
    // The same as the test role on the test database.
    QString psql(const QString& sql, bool* ok = nullptr) const { return psqlAs(user(), password(), db(), sql, ok); }
};

inline QString infoPath()
{
    const QByteArray env = qgetenv("DRAVIK_PG_INFO");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QStringLiteral(DRAVIK_APP_DIR "/../postgres-test/server.env");
}

inline const Server& server()
{
    static const Server s = [] {
        Server r;
        QFile f(infoPath());
        if (!f.open(QIODevice::ReadOnly)) {
            r.error = "no server information at " + infoPath() + " (run the tests through ctest, which starts it)";
            return r;
        }
        QTextStream in(&f);
        while (!in.atEnd()) {
            const QString line = in.readLine();
            const int eq = line.indexOf('=');
            if (eq > 0)
                r.info.insert(line.left(eq), line.mid(eq + 1));
        }
        return r;
    }();
    return s;
}

} // namespace pgtest

// Fails the test when the server is not there: these tests never run without it.
#define REQUIRE_PG_SERVER()                                                                                          \
    do {                                                                                                             \
        ASSERT_TRUE(pgtest::server().error.isEmpty()) << pgtest::server().error.toStdString();                      \
    } while (0)
