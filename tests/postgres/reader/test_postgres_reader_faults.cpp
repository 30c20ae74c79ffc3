// The reader against values too long for one cell and against stops that
// come at any moment: while connecting, while the server works, while a
// server that does not answer is awaited.
#include "postgres/reader_fixture.h"
#include "postgres/tcp_relay.h"

#include "support/qt_printers.h"

#include <QElapsedTimer>
#include <QThread>

using namespace harness;

namespace {

class ReaderFaults : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_PG_SERVER(); }

    std::unique_ptr<PostgresReader> reader(const QString& sql, int operation, bool binary = false)
    {
        return pgtest::makeReader(&h.params, sql, operation, binary);
    }

    // Sessions of the test role still running a query that starts so.
    static QString running(const QString& start)
    {
        return pgtest::server().psql("SELECT count(*) FROM pg_stat_activity WHERE state = 'active' AND query LIKE '"
                                     + start + "%' AND pid <> pg_backend_pid()");
    }
    static QString waitUntilNoneRuns(const QString& start)
    {
        QString n;
        for (int i = 0; i < 50; ++i) {
            n = running(start);
            if (n == "0")
                break;
            QThread::msleep(100);
        }
        return n;
    }

    ActionHarness h;
};

} // namespace

TEST_F(ReaderFaults, ValueTooLongForOneCellFailsTheRun)
{
    // 2^28 - 1 code units or more cannot be told in a cell header.
    struct Case {
        const char* sql;
        int operation;
        bool binary;
        const char* message;
    };
    const Case cases[] = {
        {"SELECT g AS n, CASE WHEN g = 2 THEN repeat('a', 268435460) ELSE 'x' END AS big "
         "FROM generate_series(1, 3) g",
         1, false, "Error: the value of column 'big' in result row 1 is too long for one cell (more than 268435454 "
                   "characters)."},
        {"SELECT repeat('a', 134217728)::bytea AS bin", 0, true,
         "Error: the value of column 'bin' in result row 0 is too long for one cell (more than 268435454 "
         "characters)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        auto r = reader(c.sql, c.operation, c.binary);
        const RunResult result = h.run(r.get());
        EXPECT_TRUE(result.trap.isEmpty()) << result.trap.toStdString();
        EXPECT_TRUE(result.hasError);
        EXPECT_EQ(result.runStatus, GlobalParameters::Failed);
        EXPECT_EQ(result.logTexts(1), QStringList(c.message)) << pgtest::levelTexts(result).toStdString();
        // Rows before the long value are passed on, none after it.
        EXPECT_EQ(result.rows.size(), c.operation == 1 ? 1 : 0);
    }
    // Long texts below the bound, of multi-byte characters, are whole.
    auto r = reader("SELECT repeat('\xc3\xa9', 300000) AS t", 0);
    const RunResult result = h.run(r.get());
    ASSERT_EQ(result.rows.size(), 1);
    EXPECT_EQ(result.rows[0][0].text, QString(300000, QChar(0xe9)));
}

TEST_F(ReaderFaults, StopCancelsTheServersWorkInEveryOperation)
{
    // The query, the operation and whether input rows feed it.
    struct Case {
        const char* sql;
        int operation;
    };
    for (const Case& c : {Case{"SELECT pg_sleep(20) AS s", 0}, Case{"SELECT pg_sleep(20) AS s", 1},
                          Case{"SELECT pg_sleep(20) AS s", 2}}) {
        SCOPED_TRACE(c.operation);
        auto r = reader(c.sql, c.operation);
        if (c.operation == 2)
            h.setInput({textColumn("sql")}, {{text("SELECT 1")}, {text(c.sql)}, {text("SELECT 2")}});
        RunOptions options;
        options.stopAfterMs = 400;
        QElapsedTimer timer;
        timer.start();
        const RunResult result = h.run(r.get(), options);
        EXPECT_LT(timer.elapsed(), 3000);
        EXPECT_TRUE(result.logTexts(1).isEmpty()) << pgtest::levelTexts(result).toStdString();
        EXPECT_TRUE(result.trap.isEmpty()) << result.trap.toStdString();
        EXPECT_EQ(result.rows.size(), c.operation == 2 ? 1 : 0);
        EXPECT_EQ(waitUntilNoneRuns("SELECT pg_sleep(20)"), "0");
    }
}

TEST_F(ReaderFaults, StopWhileConnectingIsNotLost)
{
    pgtest::TcpRelay relay(pgtest::server().port().toInt());
    relay.loginDelayMs = 1500;
    for (int operation : {0, 1, 2}) {
        SCOPED_TRACE(operation);
        auto r = reader("SELECT pg_sleep(8) AS s", operation);
        r->port = QString::number(relay.port());
        if (operation == 2)
            h.setInput({textColumn("sql")}, {{text("SELECT pg_sleep(8)")}});
        RunOptions options;
        options.stopAfterMs = 300;
        QElapsedTimer timer;
        timer.start();
        const RunResult result = h.run(r.get(), options);
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_TRUE(result.rows.isEmpty());
        EXPECT_TRUE(result.logTexts(1).isEmpty()) << pgtest::levelTexts(result).toStdString();
        EXPECT_EQ(running("SELECT pg_sleep(8)"), "0");
    }
}

TEST_F(ReaderFaults, StopWhileTheServerDoesNotAnswer)
{
    pgtest::TcpRelay relay(pgtest::server().port().toInt());
    for (int operation : {0, 1, 2}) {
        SCOPED_TRACE(operation);
        relay.frozen = false;
        auto r = reader("SELECT 1 AS one FROM pg_sleep(0.5)", operation);
        r->port = QString::number(relay.port());
        h.setInput({textColumn("sql")}, {{text("SELECT pg_sleep(0.5)")}});
        // The session opens, then the server falls silent before it answers.
        std::thread freeze([&relay] {
            QThread::msleep(300);
            relay.frozen = true;
        });
        RunOptions options;
        options.stopAfterMs = 1500;
        QElapsedTimer timer;
        timer.start();
        const RunResult result = h.run(r.get(), options);
        freeze.join();
        EXPECT_LT(timer.elapsed(), 4000);
        EXPECT_TRUE(result.rows.isEmpty());
        EXPECT_TRUE(result.trap.isEmpty()) << result.trap.toStdString();
        EXPECT_TRUE(result.logTexts(1).isEmpty()) << pgtest::levelTexts(result).toStdString();
    }
    relay.frozen = false;
}
