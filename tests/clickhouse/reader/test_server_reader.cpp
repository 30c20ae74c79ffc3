// The ClickHouse reader against a real server: column types, trimming, GET
// and POST, both ways of logging in, retry 0 and a response much larger than
// its buffers.
#include "clickhouse/clickhouse_test_server.h"
#include "clickhouse/scripted_server.h"

#include "clickhouse/reader/clickhouse_reader.h"
#include "support/action_harness.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace harness;

namespace {

class ServerReader : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_CLICKHOUSE_SERVER(); }

    std::unique_ptr<ClickHouseReader> reader(const QString& sql)
    {
        auto r = std::make_unique<ClickHouseReader>(XMLNode::emptyNode(), &h.params);
        r->url = chtest::serverUrl();
        r->sql = sql;
        return r;
    }

    ActionHarness h;
};

TEST_F(ServerReader, EveryCommonColumnType)
{
    chtest::query("DROP TABLE IF EXISTS rd_types");
    chtest::query("CREATE TABLE rd_types (i Int32, u UInt64, f Float64, s String, ns Nullable(String),"
                  " ni Nullable(Int32), d Date, dt DateTime, a Array(String), e String) ENGINE = Memory");
    chtest::query("INSERT INTO rd_types FORMAT TabSeparated\n"
                  "1\t18446744073709551615\t-1.5\ttab\\there\t\\N\t\\N\t2024-02-29\t2024-02-29 13:14:15\t"
                  "['x','y z']\t\n"
                  "2\t0\t1e100\tline\\nbreak back\\\\slash \xF0\x9F\x98\x80 \xC3\xA9\tvalue\t-7\t1970-01-02\t"
                  "2000-01-01 00:00:00\t[]\tcr\\r\n");
    auto r = reader("SELECT * FROM rd_types ORDER BY i FORMAT TSVWithNames");
    r->trim = false;
    const RunResult res = h.run(r.get());
    EXPECT_TRUE(res.log.isEmpty()) << res.log.value(0).text.toStdString();
    EXPECT_FALSE(res.hasError);
    EXPECT_EQ(res.runStatus, GlobalParameters::Running);
    EXPECT_EQ(res.columnNames, (QStringList{"i", "u", "f", "s", "ns", "ni", "d", "dt", "a", "e"}));
    ASSERT_EQ(res.rows.size(), 2);
    EXPECT_EQ(texts(res.rows[0]), (QStringList{"1", "18446744073709551615", "-1.5", "tab\there", "<NULL>", "<NULL>",
                                               "2024-02-29", "2024-02-29 13:14:15", "['x','y z']", ""}));
    EXPECT_EQ(texts(res.rows[1]),
              (QStringList{"2", "0", "1e100", QString::fromUtf8("line\nbreak back\\slash \xF0\x9F\x98\x80 \xC3\xA9"),
                           "value", "-7", "1970-01-02", "2000-01-01 00:00:00", "[]", "cr\r"}));
    for (int type : res.metaTypes)
        EXPECT_NE(type, 70);
}

TEST_F(ServerReader, TrimAppliesToCellsAndColumnNames)
{
    const QString sql = "SELECT '  padded \\t' AS ` spaced name `, '' AS empty FORMAT TSVWithNames";
    auto r = reader(sql);
    RunResult res = h.run(r.get());
    EXPECT_EQ(res.columnNames, (QStringList{"spaced name", "empty"}));
    ASSERT_EQ(res.rows.size(), 1);
    EXPECT_EQ(texts(res.rows[0]), (QStringList{"padded", ""}));
    r = reader(sql);
    r->trim = false;
    res = h.run(r.get());
    EXPECT_EQ(res.columnNames, (QStringList{" spaced name ", "empty"}));
    ASSERT_EQ(res.rows.size(), 1);
    EXPECT_EQ(texts(res.rows[0]), (QStringList{"  padded \t", ""}));
}

TEST_F(ServerReader, GetIsReadOnlyPostCanWrite)
{
    chtest::query("DROP TABLE IF EXISTS rd_written");
    const QString create = "CREATE TABLE rd_written (a Int32) ENGINE = Memory";
    auto r = reader(create);
    RunResult res = h.run(r.get());
    EXPECT_EQ(res.runStatus, GlobalParameters::Failed);
    EXPECT_TRUE(res.hasError);
    ASSERT_EQ(res.logTexts(1).size(), 1);
    EXPECT_TRUE(res.logTexts(1)[0].startsWith("ClickHouse Error: Code: 164")) << res.logTexts(1)[0].toStdString();
    EXPECT_TRUE(res.rows.isEmpty());
    EXPECT_EQ(chtest::query("EXISTS TABLE rd_written"), "0\n");

    r = reader(create);
    r->readOnly = false;
    res = h.run(r.get());
    EXPECT_EQ(res.runStatus, GlobalParameters::Running);
    EXPECT_TRUE(res.hasWarning);
    EXPECT_EQ(res.logTexts(2), QStringList{"ClickHouse: No rows?"});
    EXPECT_EQ(chtest::query("EXISTS TABLE rd_written"), "1\n");

    r = reader("INSERT INTO rd_written SELECT number FROM system.numbers LIMIT 3");
    r->readOnly = false;
    r->noWarning = true;
    res = h.run(r.get());
    EXPECT_TRUE(res.log.isEmpty());
    EXPECT_FALSE(res.hasWarning);
    EXPECT_EQ(chtest::query("SELECT sum(a) FROM rd_written"), "3\n");
}

TEST_F(ServerReader, BothWaysOfLoggingIn)
{
    const QHash<QString, QString> env = chtest::serverEnv();
    // The statement finds itself among the running queries and names its user.
    const QString sql = "SELECT user AS who FROM system.processes WHERE query LIKE '%login-probe%' FORMAT TSVWithNames";
    for (int mode : {0, 1}) {
        auto r = reader(sql);
        r->authenMode = mode;
        r->login = env.value("CH_USER2");
        r->password = env.value("CH_PASSWORD2");
        RunResult res = h.run(r.get());
        EXPECT_TRUE(res.log.isEmpty()) << mode;
        ASSERT_EQ(res.rows.size(), 1) << mode;
        EXPECT_EQ(texts(res.rows[0]), QStringList{"tester"}) << mode;

        r = reader(sql);
        r->authenMode = mode;
        r->login = env.value("CH_USER2");
        r->password = "wrong";
        res = h.run(r.get());
        EXPECT_EQ(res.runStatus, GlobalParameters::Failed) << mode;
        ASSERT_EQ(res.logTexts(1).size(), 1) << mode;
        EXPECT_TRUE(res.logTexts(1)[0].startsWith("ClickHouse Error: Code: 193")) << res.logTexts(1)[0].toStdString();
        EXPECT_TRUE(res.rows.isEmpty());
    }
}

TEST_F(ServerReader, LoginAndPasswordTakeVariables)
{
    const QHash<QString, QString> env = chtest::serverEnv();
    h.params.variables.insert("CH_LOGIN", env.value("CH_USER2"));
    h.params.variables.insert("CH_SECRET", env.value("CH_PASSWORD2"));
    h.params.variables.insert("N", "4");
    auto r = reader("SELECT count() AS c FROM system.numbers_mt LIMIT ${N} FORMAT TSVWithNames");
    r->sql = "SELECT number AS n FROM system.numbers LIMIT ${N} FORMAT TSVWithNames";
    r->login = "${CH_LOGIN}";
    r->password = "${CH_SECRET}";
    const RunResult res = h.run(r.get());
    EXPECT_TRUE(res.log.isEmpty()) << res.log.value(0).text.toStdString();
    EXPECT_EQ(res.rows.size(), 4);
}

TEST_F(ServerReader, TheAddressTakesVariables)
{
    const QHash<QString, QString> env = chtest::serverEnv();
    h.params.variables.insert("CH_ADDRESS", env.value("CH_URL"));
    auto r = reader("SELECT 7 AS n FORMAT TSVWithNames");
    r->url = "${CH_ADDRESS}";
    RunResult res = h.run(r.get());
    EXPECT_TRUE(res.log.isEmpty()) << res.log.value(0).text.toStdString();
    ASSERT_EQ(res.rows.size(), 1);
    EXPECT_EQ(texts(res.rows[0]), QStringList{"7"});

    // An unknown variable is the run's failure, before any request.
    r = reader("SELECT 7 AS n FORMAT TSVWithNames");
    r->url = "${NO_SUCH_ADDRESS}";
    res = h.run(r.get());
    EXPECT_EQ(res.runStatus, GlobalParameters::Failed);
    ASSERT_EQ(res.logTexts(1).size(), 1);
    EXPECT_TRUE(res.logTexts(1)[0].contains("NO_SUCH_ADDRESS")) << res.logTexts(1)[0].toStdString();
}

// retry counts the attempts after the first, as the writer's does: 0 is
// one attempt, never none.
TEST_F(ServerReader, RetryZeroMakesOneRequest)
{
    chtest::query("DROP TABLE IF EXISTS rd_retry");
    chtest::query("CREATE TABLE rd_retry (a Int32) ENGINE = Memory");
    auto r = reader("INSERT INTO rd_retry VALUES (1)");
    r->readOnly = false;
    r->retry = 0;
    const RunResult res = h.run(r.get());
    EXPECT_FALSE(res.hasError) << res.log.value(0).text.toStdString();
    EXPECT_EQ(chtest::query("SELECT count() FROM rd_retry"), "1\n");
}

// Bytes that are not UTF-8 are Latin-1 characters wherever they are in the
// line, the end of the last field included; the log warns once per column.
TEST_F(ServerReader, BytesThatAreNotUtf8AreKeptInEveryColumn)
{
    auto r = reader("SELECT unhex('C3') AS first, 'ok' AS middle, concat('x', unhex('E282')) AS last"
                    " FROM numbers(3)");
    r->trim = false;
    const RunResult res = h.run(r.get());
    EXPECT_TRUE(res.logTexts(1).isEmpty()) << res.logTexts(1).join('|').toStdString();
    ASSERT_EQ(res.rows.size(), 3);
    for (const Row& row : res.rows)
        EXPECT_EQ(texts(row), (QStringList{QString(QChar(0xC3)), "ok", QString("x") + QChar(0xE2) + QChar(0x82)}));
    EXPECT_EQ(res.logTexts(2),
              (QStringList{"WARNING: ClickHouse: column 'first' holds bytes that are not UTF-8 (first in row 1); they "
                           "are read as Latin-1 characters, so they are not the same bytes when written back.",
                           "WARNING: ClickHouse: column 'last' holds bytes that are not UTF-8 (first in row 1); they "
                           "are read as Latin-1 characters, so they are not the same bytes when written back."}));
}

// A result without rows still has its columns; a statement without a
// result has none.
TEST_F(ServerReader, EmptyResultWarnsUnlessAskedNotTo)
{
    for (const char* sql : {"SELECT number AS n, 'x' AS s FROM system.numbers LIMIT 0 FORMAT TSVWithNames",
                            "SELECT number AS n, 'x' AS s FROM system.numbers LIMIT 0"}) {
        auto r = reader(sql);
        const RunResult res = h.run(r.get());
        EXPECT_TRUE(res.hasWarning) << sql;
        EXPECT_EQ(res.logTexts(2), QStringList{"ClickHouse: No rows?"}) << sql;
        EXPECT_EQ(res.columnNames, (QStringList{"n", "s"})) << sql;
        EXPECT_TRUE(res.rows.isEmpty()) << sql;
    }
    auto r = reader("DROP TABLE IF EXISTS no_such_table_here");
    r->readOnly = false;
    RunResult res = h.run(r.get());
    EXPECT_EQ(res.logTexts(2), QStringList{"ClickHouse: No rows?"});
    EXPECT_TRUE(res.columnNames.isEmpty());
    EXPECT_EQ(res.logTexts(1), QStringList());

    r = reader("SELECT number AS n FROM system.numbers LIMIT 0 FORMAT TSVWithNames");
    r->noWarning = true;
    res = h.run(r.get());
    EXPECT_FALSE(res.hasWarning);
    EXPECT_TRUE(res.log.isEmpty());
}

TEST_F(ServerReader, ResponseManyTimesItsBuffersStreamsEveryRow)
{
    const int n = 300000;
    auto r = reader(QString("SELECT number AS n, toString(number * 7) AS s,"
                            " substring('%1', 1, (number %% 37) * 2) AS pad FROM system.numbers LIMIT %2"
                            " FORMAT TSVWithNames")
                        .arg(QString("x\\t").repeated(36))
                        .arg(n)
                        .replace("%%", "%"));
    r->bufferSize = 1;
    r->trim = false;
    const RunResult res = h.run(r.get());
    EXPECT_TRUE(res.log.isEmpty()) << res.log.value(0).text.toStdString();
    EXPECT_TRUE(res.trap.isEmpty()) << res.trap.toStdString();
    ASSERT_EQ(res.rows.size(), n);
    QString pad;
    for (int i = 0; i < n; ++i) {
        const Row& row = res.rows[i];
        ASSERT_EQ(row[0].text, QString::number(i)) << i;
        ASSERT_EQ(row[1].text, QString::number(qint64(i) * 7)) << i;
        ASSERT_EQ(row[2].text.size(), 2 * (i % 37)) << i;
    }
    EXPECT_EQ(res.rows[36][2].text, QString("x\t").repeated(36));
}

TEST_F(ServerReader, StopEndsTheRunPromptly)
{
    auto r = reader("SELECT number AS n FROM system.numbers FORMAT TSVWithNames");
    r->bufferSize = 1;
    RunOptions options;
    options.stopAfterRows = 50000;
    const RunResult res = h.run(r.get(), options);
    EXPECT_EQ(res.rows.size(), 50000);
    EXPECT_TRUE(res.log.isEmpty());
    EXPECT_FALSE(res.hasError);
}

TEST_F(ServerReader, ErrorAfterRowsStreamedFailsTheRunAndIsNoRow)
{
    auto r = reader("SELECT throwIf(number = 500000) AS t, number AS n FROM system.numbers LIMIT 1000000"
                    " FORMAT TSVWithNames");
    const RunResult res = h.run(r.get());
    EXPECT_EQ(res.runStatus, GlobalParameters::Failed);
    ASSERT_EQ(res.logTexts(1).size(), 1);
    EXPECT_TRUE(res.logTexts(1)[0].startsWith("ClickHouse Error: Code: 395")) << res.logTexts(1)[0].toStdString();
    ASSERT_GT(res.rows.size(), 0);
    EXPECT_LT(res.rows.size(), 500000);
    for (int i = 0; i < res.rows.size(); ++i)
        ASSERT_EQ(res.rows[i][1].text, QString::number(i)) << "every row is a row of the result";
}

TEST_F(ServerReader, StatementWithoutFormatStillNamesItsColumns)
{
    auto r = reader("SELECT number AS n, toString(number) AS s FROM system.numbers LIMIT 3");
    const RunResult res = h.run(r.get());
    EXPECT_TRUE(res.log.isEmpty()) << res.log.value(0).text.toStdString();
    EXPECT_EQ(res.columnNames, (QStringList{"n", "s"}));
    ASSERT_EQ(res.rows.size(), 3);
    EXPECT_EQ(texts(res.rows[0]), (QStringList{"0", "0"}));
}

TEST_F(ServerReader, TabsInTheStatementAreWhiteSpaceOutsideLiterals)
{
    auto r = reader("SELECT\n\tnumber AS n,\n\t'a\tb' AS t,\n\t'nul\\0byte' AS z\nFROM\tsystem.numbers\tLIMIT\t2");
    r->trim = false;
    const RunResult res = h.run(r.get());
    EXPECT_TRUE(res.log.isEmpty()) << res.log.value(0).text.toStdString();
    ASSERT_EQ(res.rows.size(), 2);
    EXPECT_EQ(res.rows[1][1].text, "a\tb");
    EXPECT_EQ(res.rows[1][2].text, QString("nul") + QChar(0) + QString("byte")) << "\\0 is the NUL character";
}

TEST_F(ServerReader, StatementIsNotRepeatedWhenTheReplyIsLost)
{
    chtest::query("DROP TABLE IF EXISTS rd_once");
    chtest::query("CREATE TABLE rd_once (a Int32) ENGINE = Memory");
    // A proxy that passes the request on and drops the server's reply.
    ScriptedServer proxy;
    ASSERT_TRUE(proxy.start({QJsonObject{{"forward", chtest::serverUrl()}, {"drop", true}}}));
    auto r = reader("INSERT INTO rd_once VALUES (1)");
    r->url = proxy.url();
    r->readOnly = false;
    r->retry = 5;
    const RunResult res = h.run(r.get());
    EXPECT_EQ(res.runStatus, GlobalParameters::Failed);
    EXPECT_EQ(res.logTexts(1).size(), 1);
    EXPECT_EQ(proxy.requests().size(), 1);
    EXPECT_EQ(chtest::query("SELECT count() FROM rd_once"), "1\n");
}

TEST_F(ServerReader, StopBeforeStreamingEndsTheRunPromptly)
{
    auto r = reader("SELECT sleep(3) AS s FORMAT TSVWithNames");
    h.params.runStatus = GlobalParameters::Running;
    ASSERT_EQ(r->init(), 0);
    r->setComputeFunction();
    r->wakeAll();
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(callComputeFunction(r.get()), 1);
    r->close();
    EXPECT_LT(timer.elapsed(), 1000);

    // A stop while the server works on the statement.
    r = reader("SELECT sleep(3) AS s FORMAT TSVWithNames");
    RunOptions options;
    options.stopAfterMs = 300;
    timer.restart();
    const RunResult res = h.run(r.get(), options);
    EXPECT_LT(timer.elapsed(), 2500);
    EXPECT_TRUE(res.logTexts(1).isEmpty());
    EXPECT_TRUE(res.rows.isEmpty());
}

} // namespace
