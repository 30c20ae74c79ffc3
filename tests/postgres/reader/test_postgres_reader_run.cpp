// The reader's three operations against the test server: rows and calls,
// empty results, the dynamic operation's statuses, cancelling, and the
// messages of failed connections and queries.
#include "postgres/reader_fixture.h"

#include <QElapsedTimer>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace harness;

namespace {

// A local port nobody listens on: bound once, then released.
QString closedLocalPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return "1";
    ::close(fd);
    return QString::number(ntohs(a.sin_port));
}

class ReaderRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pgtest::server().error.isEmpty()) << pgtest::server().error.toStdString(); }

    std::unique_ptr<PostgresReader> reader(const QString& sql, int operation, bool binary = false)
    {
        return pgtest::makeReader(&h.params, sql, operation, binary);
    }

    ActionHarness h;
};

} // namespace

TEST_F(ReaderRun, StaticOperationsOverEmptyOneAndManyRows)
{
    const QString columns = "g::int4 AS i, 'r' || g AS t, g % 2 = 0 AS b, g * 0.5::float8 AS f";
    for (int operation : {0, 1}) {
        for (bool binary : {false, true}) {
            SCOPED_TRACE(QString("operation %1 %2").arg(operation).arg(binary ? "binary" : "text").toStdString());
            for (int n : {0, 1, 3, 5000}) {
                SCOPED_TRACE(n);
                auto r = reader(QString("SELECT %1 FROM generate_series(1, %2) g").arg(columns).arg(n), operation,
                                binary);
                const RunResult result = h.run(r.get());
                ASSERT_EQ(result.trap, QString());
                EXPECT_FALSE(result.hasError) << pgtest::levelTexts(result).toStdString();
                ASSERT_EQ(result.rows.size(), n);
                // An empty result has its columns too.
                EXPECT_EQ(result.columnNames, QStringList({"i", "t", "b", "f"}));
                EXPECT_EQ(result.metaTypes, binary ? QVector<int>({70, -1, 75, 70}) : QVector<int>({-1, -1, 75, -1}));
                if (n == 0) {
                    EXPECT_EQ(result.calls, 1);
                    continue;
                }
                // Operation 0 returns 1 with its last row; operation 1 finds the
                // end in one more call.
                EXPECT_EQ(result.calls, operation == 0 ? n : n + 1);
                for (int g = 1; g <= n; g += (n > 10 ? 997 : 1)) {
                    const Row& row = result.rows[g - 1];
                    EXPECT_EQ(row[0], binary ? number(g) : text(QString::number(g)));
                    EXPECT_EQ(row[1], text("r" + QString::number(g)));
                    EXPECT_EQ(row[2], integer(g % 2 == 0 ? 1 : 0));
                    EXPECT_EQ(row[3], binary ? number(g * 0.5) : text(QString::number(g * 0.5)));
                }
            }
        }
    }
}

TEST_F(ReaderRun, EmptyResultWithReturnNullRow)
{
    for (int operation : {0, 1}) {
        for (bool binary : {false, true}) {
            SCOPED_TRACE(QString("operation %1 %2").arg(operation).arg(binary ? "binary" : "text").toStdString());
            auto r = reader("SELECT 1.5::float8 AS f, true AS b, 'x'::text AS t, 2::int4 AS i WHERE false", operation,
                            binary);
            r->returnNullRow = true;
            const RunResult result = h.run(r.get());
            EXPECT_EQ(result.calls, 1);
            ASSERT_EQ(result.rows.size(), 1) << pgtest::levelTexts(result).toStdString();
            EXPECT_EQ(result.rows[0], Row({null(), null(), null(), null()}));
            EXPECT_EQ(result.columnNames, QStringList({"f", "b", "t", "i"}));
            EXPECT_EQ(result.metaTypes, binary ? QVector<int>({70, 75, -1, 70}) : QVector<int>({-1, 75, -1, -1}));
        }
    }
}

TEST_F(ReaderRun, QueryErrors)
{
    const struct {
        const char* guards;
        const char* sql;
        const char* message;
    } cases[] = {
        {"an unknown table", "SELECT * FROM no_such_table",
         "Error in SQL command: ERROR:  relation \"no_such_table\" does not exist"},
        {"several statements", "SELECT 1; SELECT 2",
         "Error in SQL command: ERROR:  cannot insert multiple commands into a prepared statement"},
        {"several statements, the first a command", "CREATE TEMP TABLE several (x int); SELECT 1 AS x",
         "Error in SQL command: ERROR:  cannot insert multiple commands into a prepared statement"},
        {"a COPY to the client", "COPY (SELECT 1) TO STDOUT",
         "Error in SQL command: a COPY to or from the client (STDOUT, STDIN) is not run by this action; the COPY "
         "was ended"},
        {"a COPY from the client", "COPY reader_copy_target FROM STDIN",
         "Error in SQL command: a COPY to or from the client (STDOUT, STDIN) is not run by this action; the COPY "
         "was ended"},
    };
    pgtest::server().psql("DROP TABLE IF EXISTS reader_copy_target; CREATE TABLE reader_copy_target (x int)");
    for (const auto& c : cases) {
        for (int operation : {0, 1}) {
            for (bool binary : {false, true}) {
                SCOPED_TRACE(QString("%1, operation %2, binary %3").arg(c.guards).arg(operation).arg(binary).toStdString());
                auto r = reader(c.sql, operation, binary);
                const RunResult result = h.run(r.get());
                EXPECT_TRUE(result.rows.isEmpty());
                EXPECT_TRUE(result.hasError);
                EXPECT_EQ(result.runStatus, GlobalParameters::Failed);
                ASSERT_EQ(result.logTexts(1).size(), 1);
                EXPECT_TRUE(result.logTexts(1)[0].startsWith(c.message)) << result.logTexts(1)[0].toStdString();
            }
        }
    }
    // The dynamic operation ends such a COPY too, and goes on.
    h.setInput({textColumn("sql")}, {{text("COPY reader_copy_target FROM STDIN")}, {text("COPY (SELECT 1) TO STDOUT")},
                                     {text("INSERT INTO reader_copy_target VALUES (1)")}});
    auto r = reader(QString(), 2);
    const RunResult dynamic = h.run(r.get());
    ASSERT_EQ(dynamic.rows.size(), 3);
    EXPECT_EQ(dynamic.rows[0][1], integer(4));
    EXPECT_EQ(dynamic.rows[1][1], integer(3));
    EXPECT_EQ(dynamic.rows[2][1], integer(1));
    EXPECT_EQ(dynamic.rows[2][2], number(1));
    EXPECT_EQ(dynamic.logTexts(1), QStringList({"Error on row 0 Executing: a COPY to or from the client (STDOUT, STDIN) "
                                                "is not run by this action; the COPY was ended",
                                                "Error on row 1 Executing: a COPY to or from the client (STDOUT, STDIN) "
                                                "is not run by this action; the COPY was ended"}));
    EXPECT_EQ(pgtest::server().psql("SELECT count(*) FROM reader_copy_target"), "1");
    pgtest::server().psql("DROP TABLE reader_copy_target");
}

TEST_F(ReaderRun, StreamingStopsAtAnErrorInTheMiddle)
{
    auto r = reader("SELECT 10 / (5 - g) AS q FROM generate_series(1, 10) g", 1, true);
    const RunResult result = h.run(r.get());
    EXPECT_EQ(result.rows.size(), 4);
    EXPECT_TRUE(result.hasError);
    ASSERT_EQ(result.logTexts(1).size(), 1);
    EXPECT_TRUE(result.logTexts(1)[0].startsWith("Error in SQL command: ERROR:  division by zero"))
        << result.logTexts(1)[0].toStdString();
}

TEST_F(ReaderRun, DynamicOperationStatusesAndCounts)
{
    h.setInput({textColumn("id"), textColumn("sql"), numberColumn("n")},
               {{text("a"), text("CREATE TEMP TABLE dyn (x int)"), number(1)},
                {text("b"), text("INSERT INTO dyn SELECT generate_series(1, 3)"), number(2)},
                {text("c"), text("UPDATE dyn SET x = x + 1 WHERE x > 1"), number(3)},
                {text("d"), text("SELECT * FROM dyn"), number(4)},
                {text("e"), text("SELEKT nonsense"), number(5)},
                {text("f"), text("DELETE FROM dyn"), null()}});
    auto r = reader(QString(), 2);
    const RunResult result = h.run(r.get());
    ASSERT_EQ(result.trap, QString());
    EXPECT_EQ(result.columnNames, QStringList({"id", "sql", "n", "_PostgresStatus", "_NRowsAffected"}));
    EXPECT_EQ(result.metaTypes, QVector<int>({-1, -1, 70, 75, 70}));
    ASSERT_EQ(result.rows.size(), 6);
    const struct {
        uint32_t status;
        double rows;
    } expected[] = {{1, 4294967295.0}, {1, 3}, {1, 2}, {2, 3}, {7, -1}, {1, 3}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(result.rows[i][0], text(QString(QChar('a' + i))));
        EXPECT_EQ(result.rows[i][3], integer(expected[i].status));
        EXPECT_EQ(result.rows[i][4], number(expected[i].rows));
    }
    EXPECT_EQ(result.rows[5][2], null());
    EXPECT_FALSE(result.hasError);
    EXPECT_TRUE(result.hasWarning);
    ASSERT_EQ(result.logTexts(1).size(), 1);
    EXPECT_TRUE(result.logTexts(1)[0].startsWith("Error on row 4 Executing: ERROR:  syntax error"))
        << result.logTexts(1)[0].toStdString();
}

// A row's statement is the row's data, sent as written: a host variable in it
// is not expanded, whether it is defined or not, and never ends the run.
TEST_F(ReaderRun, DynamicOperationSendsEachRowsStatementAsWritten)
{
    h.params.variables.insert("DEFINED", "expanded");
    h.setInput({textColumn("sql")}, {{text("SELECT '${NOT_DEFINED}'")},
                                     {text("SELECT * FROM ${NOT_DEFINED}")},
                                     {text("SELECT '${DEFINED}' WHERE '${DEFINED}' = '$' || '{DEFINED}'")},
                                     {text("SELECT 1")}});
    auto r = reader(QString(), 2);
    const RunResult result = h.run(r.get());
    ASSERT_EQ(result.trap, QString());
    EXPECT_FALSE(result.hasError) << pgtest::levelTexts(result).toStdString();
    EXPECT_NE(result.runStatus, GlobalParameters::Failed);
    ASSERT_EQ(result.rows.size(), 4);
    EXPECT_EQ(result.rows[0][1], integer(2));
    EXPECT_EQ(result.rows[0][2], number(1));
    // The server, not the reader, refuses the second row.
    EXPECT_EQ(result.rows[1][1], integer(7));
    ASSERT_EQ(result.logTexts(1).size(), 1);
    EXPECT_TRUE(result.logTexts(1)[0].startsWith("Error on row 1 Executing: ERROR:  syntax error"))
        << result.logTexts(1)[0].toStdString();
    // Sent as written: the text compared is the one with the variable's name.
    EXPECT_EQ(result.rows[2][1], integer(2));
    EXPECT_EQ(result.rows[2][2], number(1));
    EXPECT_EQ(result.rows[3][1], integer(2));
}

TEST_F(ReaderRun, DynamicOperationReportsFiftyErrors)
{
    QVector<Row> rows;
    for (int i = 0; i < 60; ++i)
        rows.append({text(QString("SELECT * FROM missing_%1").arg(i))});
    h.setInput({textColumn("cmd")}, rows);
    auto r = reader(QString(), 2);
    r->sqlCol = "cmd";
    const RunResult result = h.run(r.get());
    ASSERT_EQ(result.rows.size(), 60);
    for (const Row& row : result.rows) {
        EXPECT_EQ(row[1], integer(7));
        EXPECT_EQ(row[2], number(-1));
    }
    const QStringList errors = result.logTexts(1);
    ASSERT_EQ(errors.size(), 51);
    EXPECT_TRUE(errors[0].startsWith("Error on row 0 Executing: ERROR:  relation \"missing_0\""));
    EXPECT_TRUE(errors[49].startsWith("Error on row 49 Executing: ERROR:  relation \"missing_49\""));
    EXPECT_EQ(errors[50], "Some more Error won't be reported");
    EXPECT_FALSE(result.hasError);
}

TEST_F(ReaderRun, DynamicOperationWithoutInputOrColumn)
{
    auto r = reader(QString(), 2);
    h.setInput({textColumn("sql")}, {});
    RunResult result = h.run(r.get());
    EXPECT_TRUE(result.rows.isEmpty());
    EXPECT_EQ(result.calls, 1);
    EXPECT_FALSE(result.hasError);

    h.setInput({textColumn("other")}, {{text("SELECT 1")}});
    result = h.run(r.get());
    EXPECT_TRUE(result.rows.isEmpty());
    EXPECT_TRUE(result.hasError);
    EXPECT_EQ(result.logTexts(1), QStringList("Column 'sql' with SQL code to execute not found"));
}

TEST_F(ReaderRun, CancellingALongStreamingQuery)
{
    // A query that sends nothing for a long time.
    {
        auto r = reader("SELECT pg_sleep(30)", 1);
        RunOptions options;
        options.stopAfterMs = 200;
        QElapsedTimer timer;
        timer.start();
        const RunResult result = h.run(r.get(), options);
        EXPECT_LT(timer.elapsed(), 1200);
        EXPECT_TRUE(result.rows.isEmpty());
        EXPECT_TRUE(result.logTexts(1).isEmpty()) << pgtest::levelTexts(result).toStdString();
    }
    // A query that streams rows without end.
    {
        auto r = reader("SELECT generate_series(1, 1000000000) AS g", 1, true);
        RunOptions options;
        options.stopAfterRows = 1000;
        QElapsedTimer timer;
        timer.start();
        const RunResult result = h.run(r.get(), options);
        EXPECT_LT(timer.elapsed(), 1200);
        EXPECT_GE(result.rows.size(), 1000);
        EXPECT_LT(result.rows.size(), 1000000);
        EXPECT_EQ(result.rows[999][0], number(1000));
        EXPECT_TRUE(result.logTexts(1).isEmpty()) << pgtest::levelTexts(result).toStdString();
    }
    // The server is free again: the cancelled query is gone.
    QString running;
    for (int i = 0; i < 50; ++i) {
        running = pgtest::server().psql("SELECT count(*) FROM pg_stat_activity WHERE state = 'active' AND "
                                        "(query LIKE 'SELECT pg_sleep(30)%' OR query LIKE 'SELECT generate_series%')");
        if (running == "0")
            break;
        QThread::msleep(100);
    }
    EXPECT_EQ(running, "0");
}

TEST_F(ReaderRun, StoppingAWholeResultEndsTheRows)
{
    auto r = reader("SELECT g FROM generate_series(1, 20000) g", 0, true);
    RunOptions options;
    options.stopAfterRows = 10;
    const RunResult result = h.run(r.get(), options);
    EXPECT_EQ(result.rows.size(), 10);
    EXPECT_EQ(result.runStatus, GlobalParameters::Stopped);
    EXPECT_TRUE(result.logTexts(1).isEmpty()) << pgtest::levelTexts(result).toStdString();
}

TEST_F(ReaderRun, ConnectionFailures)
{
    const QString closedPort = closedLocalPort();

    const struct {
        const char* name;
        QString host;
        QString port;
        QString password;
        const char* part;
    } cases[] = {
        {"wrong password", pgtest::server().host(), pgtest::server().port(), "wrong",
         "password authentication failed for user \"dravik_test\""},
        {"unknown host", "no-such-host.invalid", "5432", pgtest::server().password(), "could not translate host name"},
        {"refused port", "127.0.0.1", closedPort, pgtest::server().password(), "Connection refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = reader("SELECT 1", 0);
        r->host = c.host;
        r->port = c.port;
        r->password = c.password;
        const RunResult result = h.run(r.get());
        EXPECT_EQ(result.initResult, 0);
        EXPECT_TRUE(result.rows.isEmpty());
        EXPECT_TRUE(result.hasError);
        EXPECT_EQ(result.runStatus, GlobalParameters::Failed);
        ASSERT_EQ(result.logTexts(1).size(), 1) << pgtest::levelTexts(result).toStdString();
        EXPECT_TRUE(result.logTexts(1)[0].startsWith("Connection to database failed: "));
        EXPECT_TRUE(result.logTexts(1)[0].contains(c.part)) << result.logTexts(1)[0].toStdString();
    }
}

TEST_F(ReaderRun, SettingsAreExpandedAndTrimmed)
{
    h.params.variables.insert("PGPORT_UNDER_TEST", pgtest::server().port());
    // Through the socket folder, with blanks around every setting.
    auto r = reader("SELECT current_user::text, current_database()::text", 0);
    r->host = "  " + pgtest::server().socketDir() + " ";
    r->port = " ${PGPORT_UNDER_TEST}\t";
    r->db = " " + pgtest::server().db() + " ";
    r->login = " " + pgtest::server().user();
    const RunResult result = h.run(r.get());
    ASSERT_EQ(result.rows.size(), 1) << pgtest::levelTexts(result).toStdString();
    EXPECT_EQ(result.rows[0], Row({text(pgtest::server().user()), text(pgtest::server().db())}));
}

TEST_F(ReaderRun, ServerOptionsReachTheSession)
{
    auto r = reader("SELECT current_setting('application_name')", 0);
    r->pqoption = "-c application_name=dravik_options";
    const RunResult result = h.run(r.get());
    ASSERT_EQ(result.rows.size(), 1) << pgtest::levelTexts(result).toStdString();
    EXPECT_EQ(result.rows[0][0], text("dravik_options"));
}

TEST_F(ReaderRun, ARunCanBeRepeated)
{
    auto r = reader("SELECT g FROM generate_series(1, 3) g", 1, true);
    for (int i = 0; i < 3; ++i) {
        const RunResult result = h.run(r.get());
        ASSERT_EQ(result.rows.size(), 3);
        EXPECT_EQ(result.rows[2][0], number(3));
    }
}
