// The private ClickHouse server the fixture starts for the server tests, and
// statements sent to it with the curl program to set up and check tables.
#pragma once

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace chtest {

// Settings the start script wrote (CH_URL, CH_USER2, CH_PASSWORD2, ...);
// empty when no server runs.
inline QHash<QString, QString> serverEnv()
{
    QHash<QString, QString> env;
#ifdef DRAVIK_CLICKHOUSE_TEST_DIR
    QFile file(QStringLiteral(DRAVIK_CLICKHOUSE_TEST_DIR "/server.env"));
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            const int eq = line.indexOf('=');
            if (eq > 0)
                env.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
        }
    }
#endif
    return env;
}

inline QString serverUrl()
{
    return serverEnv().value(QStringLiteral("CH_URL"));
}

// Sends a statement as the default user (POST); returns the response body.
// *ok tells whether the server accepted it.
inline QByteArray query(const QByteArray& statement, bool* ok = nullptr)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-sS"), QStringLiteral("-w"), QStringLiteral("\n%{http_code}"),
                QStringLiteral("--data-binary"), QStringLiteral("@-"), serverUrl() + QStringLiteral("/")});
    curl.waitForStarted();
    curl.write(statement);
    curl.closeWriteChannel();
    curl.waitForFinished(60000);
    QByteArray out = curl.readAllStandardOutput();
    const int nl = out.lastIndexOf('\n');
    const QByteArray code = out.mid(nl + 1);
    out.truncate(nl < 0 ? 0 : nl);
    if (ok)
        *ok = curl.exitCode() == 0 && code == "200";
    else
        EXPECT_EQ(code, "200") << statement.toStdString() << "\n" << out.toStdString();
    return out;
}

} // namespace chtest

#define REQUIRE_CLICKHOUSE_SERVER()                                                                                    \
    do {                                                                                                               \
        if (chtest::serverUrl().isEmpty())                                                                             \
            GTEST_SKIP() << "no ClickHouse test server (run through ctest)";                                          \
    } while (0)
