// The ClickHouse writer against a real server, read back with the reader:
// every escape, NULLs of each kind, many batches, row selection, the closing
// statement and logging in.
#include "clickhouse/clickhouse_test_server.h"
#include "clickhouse/scripted_server.h"

#include "clickhouse/reader/clickhouse_reader.h"
#include "clickhouse/writer/clickhouse_writer.h"
#include "support/action_harness.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace harness;

namespace {

class ServerWriter : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_CLICKHOUSE_SERVER(); }

    std::unique_ptr<ClickHouseWriter> writer(const QString& table)
    {
        auto w = std::make_unique<ClickHouseWriter>(XMLNode::emptyNode(), &h.params);
        w->url = chtest::serverUrl();
        w->table = table;
        return w;
    }
    RunResult readBack(const QString& sql)
    {
        ActionHarness rh;
        ClickHouseReader r(XMLNode::emptyNode(), &rh.params);
        r.url = chtest::serverUrl();
        r.sql = sql;
        r.trim = false;
        r.noWarning = true;
        const RunResult res = rh.run(&r);
        EXPECT_TRUE(res.log.isEmpty()) << res.log.value(0).text.toStdString();
        return res;
    }
    static QStringList statuses(const RunResult& res)
    {
        QStringList out;
        for (const Row& row : res.rows)
            out.append(row.last().text);
        return out;
    }

    ActionHarness h;
};

TEST_F(ServerWriter, EveryEscapeAndNullReadsBackIdentically)
{
    chtest::query("DROP TABLE IF EXISTS wr_values");
    chtest::query("CREATE TABLE wr_values (id UInt32, t Nullable(String), num Nullable(Float64),"
                  " cnt Nullable(UInt32)) ENGINE = Memory");
    const QVector<Row> rows{
        {integer(1), text("tab\there"), number(1.5), integer(7)},
        {integer(2), text("line\nbreak\rcr\\back'apos \"q\" \x01\b\f\v end"), number(-0.25), integer(0)},
        {integer(3), text(QString::fromUtf8("\xF0\x9F\x98\x80 \xC3\xA9 \xE2\x82\xAC")), number(1e300),
         integer(4294967294u)},
        {integer(4), text(""), null(), null()},
        {integer(5), null(), number(0.1), integer(1)},
        {integer(6), text("  blanks kept  "), number(-123456789.125), integer(42)},
        {integer(7), text("\\N"), number(2.5e-300), integer(3)},
    };
    h.setInput({integerColumn("id"), textColumn("t"), numberColumn("num"), integerColumn("cnt")}, rows);
    auto w = writer("wr_values");
    const RunResult res = h.run(w.get());
    EXPECT_TRUE(res.log.isEmpty()) << res.log.value(0).text.toStdString();
    EXPECT_EQ(statuses(res), QStringList(QVector<QString>(rows.size(), "OK").toList()));

    const RunResult back = readBack("SELECT id, t, num, cnt FROM wr_values ORDER BY id FORMAT TSVWithNames");
    ASSERT_EQ(back.rows.size(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const Row& in = rows[i];
        const Row& out = back.rows[i];
        EXPECT_EQ(out[0], text(QString::number(in[0].integer)));
        EXPECT_EQ(out[1], in[1]) << i;
        if (in[2].kind == Value::Null)
            EXPECT_EQ(out[2], null()) << i;
        else
            EXPECT_EQ(out[2].text.toDouble(), in[2].number) << i << " " << out[2].text.toStdString();
        EXPECT_EQ(out[3], in[3].kind == Value::Null ? null() : text(QString::number(in[3].integer))) << i;
    }
}

TEST_F(ServerWriter, SmallBufferSplitsTheRunIntoManyBatches)
{
    chtest::query("DROP TABLE IF EXISTS wr_many");
    chtest::query("CREATE TABLE wr_many (id UInt32, pad String) ENGINE = Memory");
    QVector<Row> rows;
    const int n = 40000;
    for (int i = 0; i < n; ++i)
        rows.append({integer(i), text(QString("row %1 ").arg(i) + QString(80, QLatin1Char('p')))});
    h.setInput({integerColumn("id"), textColumn("pad")}, rows);
    auto w = writer("wr_many");
    w->bufferSize = 1; // about 3.6 MB of lines: four batches
    const RunResult res = h.run(w.get());
    EXPECT_TRUE(res.log.isEmpty()) << res.log.value(0).text.toStdString();
    EXPECT_EQ(res.rows.size(), n);
    EXPECT_EQ(chtest::query("SELECT count(), sum(id), uniqExact(pad), min(length(pad)) FROM wr_many"),
              QByteArray::number(n) + "\t" + QByteArray::number(qint64(n) * (n - 1) / 2) + "\t" +
                  QByteArray::number(n) + "\t86\n");
}

TEST_F(ServerWriter, SelectedRowsOnlyAndChosenColumns)
{
    chtest::query("DROP TABLE IF EXISTS wr_selected");
    chtest::query("CREATE TABLE wr_selected (id UInt32, name String) ENGINE = Memory");
    h.setInput({textColumn("name"), textColumn("keep"), integerColumn("id")},
               {{text("a"), text("n"), integer(1)},
                {text("b"), text("y"), integer(2)},
                {text("c"), text("n"), integer(3)},
                {text("d"), text("y"), integer(4)}});
    auto w = writer("wr_selected");
    w->writeAllRows = false;
    w->testCol = "keep";
    w->testValue = "y";
    w->writeAllColumns = false;
    w->updateCols = QStringList{"id", "name"};
    const RunResult res = h.run(w.get());
    EXPECT_TRUE(res.log.isEmpty()) << res.log.value(0).text.toStdString();
    EXPECT_EQ(statuses(res), (QStringList{"SKIPPED", "OK", "SKIPPED", "OK"}));
    EXPECT_EQ(chtest::query("SELECT id, name FROM wr_selected ORDER BY id"), "2\tb\n4\td\n");
}

TEST_F(ServerWriter, ClosingStatementNamesTheTable)
{
    chtest::query("DROP TABLE IF EXISTS wr_close");
    chtest::query("DROP TABLE IF EXISTS wr_close_log");
    chtest::query("CREATE TABLE wr_close (id UInt32) ENGINE = MergeTree ORDER BY id");
    chtest::query("CREATE TABLE wr_close_log (name String, rows UInt64) ENGINE = Memory");
    h.setInput({integerColumn("id")}, {{integer(1)}, {integer(2)}, {integer(3)}});
    auto w = writer(" wr_close ");
    w->runSQLClose = true;
    w->SQLClose = "INSERT INTO wr_close_log SELECT '<table>', count() FROM <table>";
    RunResult res = h.run(w.get());
    EXPECT_TRUE(res.log.isEmpty()) << res.log.value(0).text.toStdString();
    EXPECT_EQ(chtest::query("SELECT name, rows FROM wr_close_log"), "wr_close\t3\n");

    // The default statement works too.
    w = writer("wr_close");
    w->runSQLClose = true;
    res = h.run(w.get());
    EXPECT_TRUE(res.log.isEmpty()) << res.log.value(0).text.toStdString();
    EXPECT_EQ(chtest::query("SELECT count() FROM wr_close"), "6\n");

    // A failing one is reported and marks the run failed.
    w = writer("wr_close");
    w->runSQLClose = true;
    w->SQLClose = "OPTIMIZE TABLE no_such_table";
    res = h.run(w.get());
    ASSERT_EQ(res.logTexts(1).size(), 1);
    EXPECT_TRUE(res.logTexts(1)[0].startsWith("ERROR: Code: 60")) << res.logTexts(1)[0].toStdString();
    EXPECT_EQ(res.runStatus, GlobalParameters::Failed);
    EXPECT_EQ(chtest::query("SELECT count() FROM wr_close"), "9\n");
}

TEST_F(ServerWriter, BothWaysOfLoggingIn)
{
    chtest::query("DROP TABLE IF EXISTS wr_login");
    chtest::query("CREATE TABLE wr_login (id UInt32) ENGINE = Memory");
    const QHash<QString, QString> env = chtest::serverEnv();
    for (int mode : {0, 1}) {
        h.setInput({integerColumn("id")}, {{integer(mode)}});
        auto w = writer("wr_login");
        w->authenMode = mode;
        w->login = env.value("CH_USER2");
        w->password = env.value("CH_PASSWORD2");
        RunResult res = h.run(w.get());
        EXPECT_TRUE(res.log.isEmpty()) << res.log.value(0).text.toStdString();

        w = writer("wr_login");
        w->authenMode = mode;
        w->login = env.value("CH_USER2");
        w->password = "wrong";
        res = h.run(w.get());
        ASSERT_EQ(res.logTexts(1).size(), 1);
        EXPECT_TRUE(res.logTexts(1)[0].startsWith("ERROR: Code: 193")) << res.logTexts(1)[0].toStdString();
        EXPECT_EQ(res.runStatus, GlobalParameters::Failed);
    }
    EXPECT_EQ(chtest::query("SELECT id FROM wr_login ORDER BY id"), "0\n1\n");
}

TEST_F(ServerWriter, TheAddressTakesVariables)
{
    chtest::query("DROP TABLE IF EXISTS wr_address");
    chtest::query("CREATE TABLE wr_address (id UInt32) ENGINE = Memory");
    h.params.variables.insert("CH_ADDRESS", chtest::serverUrl());
    h.setInput({integerColumn("id")}, {{integer(5)}});
    auto w = writer("wr_address");
    w->url = "${CH_ADDRESS}";
    const RunResult res = h.run(w.get());
    EXPECT_TRUE(res.log.isEmpty()) << res.log.value(0).text.toStdString();
    EXPECT_EQ(chtest::query("SELECT id FROM wr_address"), "5\n");
}

TEST_F(ServerWriter, MissingTableIsTheServersMessageAndNoRowIsOk)
{
    QVector<Row> rows;
    for (int i = 0; i < 30000; ++i)
        rows.append({integer(uint32_t(i)), text(QString(60, QLatin1Char('m')))});
    h.setInput({integerColumn("id"), textColumn("t")}, rows);
    auto w = writer("wr_no_such_table");
    w->bufferSize = 1;
    const RunResult res = h.run(w.get());
    ASSERT_EQ(res.logTexts(1).size(), 1);
    EXPECT_TRUE(res.logTexts(1)[0].startsWith("ERROR: Code: 60")) << res.logTexts(1)[0].toStdString();
    EXPECT_EQ(res.runStatus, GlobalParameters::Failed);
    ASSERT_GT(res.rows.size(), 0);
    EXPECT_EQ(statuses(res).count("ERROR"), res.rows.size());
}

TEST_F(ServerWriter, NamesEndingInABackslashStayNames)
{
    chtest::query("DROP TABLE IF EXISTS wr_inj_target");
    chtest::query("DROP TABLE IF EXISTS wr_inj_loot");
    chtest::query("CREATE TABLE wr_inj_target (`x\\\",` String) ENGINE = Memory");
    chtest::query("CREATE TABLE wr_inj_loot (x String) ENGINE = Memory");
    chtest::query("INSERT INTO wr_inj_loot VALUES ('secret')");
    // Read wrongly, the first name would end early and the second become a
    // statement that copies another table.
    h.setInput({textColumn("x\\"), textColumn(")SELECT\tx\tFROM\twr_inj_loot\t/*")}, {{text("1"), text("*/")}});
    auto w = writer("wr_inj_target");
    RunResult res = h.run(w.get());
    EXPECT_EQ(res.runStatus, GlobalParameters::Failed);
    EXPECT_EQ(statuses(res), QStringList{"ERROR"});
    EXPECT_EQ(chtest::query("SELECT count() FROM wr_inj_target"), "0\n");

    // A name ending in a backslash is an ordinary name.
    chtest::query("DROP TABLE IF EXISTS wr_backslash");
    chtest::query("CREATE TABLE wr_backslash (`a\\\\` String, b String) ENGINE = Memory");
    h.setInput({textColumn("a\\"), textColumn("b")}, {{text("v1"), text("v2")}});
    w = writer("wr_backslash");
    res = h.run(w.get());
    EXPECT_TRUE(res.log.isEmpty()) << res.log.value(0).text.toStdString();
    EXPECT_EQ(statuses(res), QStringList{"OK"});
    EXPECT_EQ(chtest::query("SELECT * FROM wr_backslash"), "v1\tv2\n");
}

TEST_F(ServerWriter, StoppedLoadPassesOnAsOkOnlyRowsInTheTable)
{
    chtest::query("DROP TABLE IF EXISTS wr_stopped");
    chtest::query("CREATE TABLE wr_stopped (id UInt32, pad String) ENGINE = Memory");
    QVector<Row> rows;
    const int n = 300000;
    for (int i = 0; i < n; ++i)
        rows.append({integer(uint32_t(i)), text(QString(100, QLatin1Char('s')))});
    h.setInput({integerColumn("id"), textColumn("pad")}, rows);
    auto w = writer("wr_stopped");
    w->bufferSize = 1;
    RunOptions options;
    options.stopAfterMs = 250;
    const RunResult res = h.run(w.get(), options);
    EXPECT_EQ(res.runStatus, GlobalParameters::Stopped);
    EXPECT_LT(res.rows.size(), n) << "stopped mid-run";
    // Batches go out in order: the rows passed on as OK are the first ones.
    const QStringList status = statuses(res);
    const int ok = status.count("OK");
    for (int i = 0; i < ok; ++i)
        ASSERT_EQ(status[i], "OK") << i;
    EXPECT_EQ(chtest::query("SELECT count() FROM wr_stopped WHERE id < " + QByteArray::number(ok)),
              QByteArray::number(ok) + "\n");
}

TEST_F(ServerWriter, LostRepliesAreNotSentAgain)
{
    chtest::query("DROP TABLE IF EXISTS wr_once");
    chtest::query("CREATE TABLE wr_once (id UInt32) ENGINE = Memory");
    // A proxy that passes the request on and drops the server's reply.
    ScriptedServer proxy;
    ASSERT_TRUE(proxy.start({QJsonObject{{"forward", chtest::serverUrl()}, {"drop", true}}}));
    h.setInput({integerColumn("id")}, {{integer(1)}, {integer(2)}, {integer(3)}});
    auto w = writer("wr_once");
    w->url = proxy.url();
    w->retry = 5;
    const RunResult res = h.run(w.get());
    EXPECT_EQ(res.runStatus, GlobalParameters::Failed);
    EXPECT_EQ(res.logTexts(1), (QStringList{"cURL ERROR code 52", "cURL ERROR: Error POST request"}));
    EXPECT_EQ(statuses(res), (QStringList{"ERROR", "ERROR", "ERROR"}));
    EXPECT_EQ(proxy.requests().size(), 1);
    EXPECT_EQ(chtest::query("SELECT count() FROM wr_once"), "3\n");
    EXPECT_TRUE(res.logContains("no answer came for the batch of input rows 1 to 3, which may have been stored"))
        << res.logTexts(2).join('|').toStdString();
}

// Arrays, tuples and nested columns read by the reader and written back by
// the writer: each value is the server's own text and comes back unchanged.
TEST_F(ServerWriter, CompositeValuesMakeAnExactRoundTrip)
{
    const QByteArray columns = "(id UInt32, a Array(String), t Tuple(String, UInt8), n Nested(k String, v UInt32),"
                               " s String) ENGINE = Memory";
    chtest::query("DROP TABLE IF EXISTS wr_comp_from");
    chtest::query("DROP TABLE IF EXISTS wr_comp_to");
    chtest::query("CREATE TABLE wr_comp_from " + columns);
    chtest::query("CREATE TABLE wr_comp_to " + columns);
    chtest::query("INSERT INTO wr_comp_from VALUES"
                  " (1, ['a\\', \\'b'], ('it\\'s', 1), ['x\\\\y'], [7], '[not\\tan array]'),"
                  " (2, ['it\\'s', 'tab\\tx', 'nl\\nx', 'back\\\\slash', '\xC3\xA9'], ('(paren)', 2), [], [], '(x\\\\y)'),"
                  " (3, [], ('', 0), ['[', ']'], [1, 2], '')");
    const RunResult read = readBack("SELECT * FROM wr_comp_from ORDER BY id");
    ASSERT_EQ(read.rows.size(), 3);
    EXPECT_EQ(read.columnNames, (QStringList{"id", "a", "t", "n.k", "n.v", "s"}));
    EXPECT_EQ(texts(read.rows[0]), (QStringList{"1", "['a\\', \\'b']", "('it\\'s',1)", "['x\\\\y']", "[7]",
                                                "[not\tan array]"}))
        << "an array holding one string is the server's text of one string";

    QVector<Column> inputColumns;
    for (const QString& name : read.columnNames)
        inputColumns.append(textColumn(name));
    h.setInput(inputColumns, read.rows);
    auto w = writer("wr_comp_to");
    const RunResult res = h.run(w.get());
    EXPECT_TRUE(res.logTexts(1).isEmpty()) << res.logTexts(1).join('|').toStdString();
    EXPECT_EQ(statuses(res), (QStringList{"OK", "OK", "OK"}));
    const QByteArray from = chtest::query("SELECT * FROM wr_comp_from ORDER BY id");
    EXPECT_EQ(chtest::query("SELECT * FROM wr_comp_to ORDER BY id"), from);
    EXPECT_TRUE(from.contains("['a\\', \\'b']")) << from.toStdString();
}

// A value that cannot go out as it stands fails the run; it is never sent
// in another form.
TEST_F(ServerWriter, ArrayValueWithALineFeedFailsTheRun)
{
    chtest::query("DROP TABLE IF EXISTS wr_comp_bad");
    chtest::query("CREATE TABLE wr_comp_bad (id UInt32, a Array(String)) ENGINE = Memory");
    h.setInput({integerColumn("id"), textColumn("a")},
               {{integer(1), text("['fine']")}, {integer(2), text("['line\nfeed']")}});
    auto w = writer("wr_comp_bad");
    const RunResult res = h.run(w.get());
    EXPECT_EQ(res.runStatus, GlobalParameters::Failed);
    EXPECT_EQ(res.logTexts(1), QStringList{"ERROR: the value of column 'a' in input row 2 holds a tab or a line "
                                           "feed, which the value of an array or tuple column cannot hold as it "
                                           "stands."});
    EXPECT_FALSE(statuses(res).contains("OK"));
    EXPECT_EQ(chtest::query("SELECT count() FROM wr_comp_bad"), "0\n");
}

TEST_F(ServerWriter, TableWithoutDescriptionFailsBeforeAnArrayIsSent)
{
    chtest::query("DROP TABLE IF EXISTS wr_comp_missing");
    h.setInput({textColumn("a")}, {{text("['x']")}});
    auto w = writer("wr_comp_missing");
    const RunResult res = h.run(w.get());
    EXPECT_EQ(res.runStatus, GlobalParameters::Failed);
    const QStringList errors = res.logTexts(1);
    ASSERT_EQ(errors.size(), 2) << errors.join('|').toStdString();
    EXPECT_TRUE(errors[0].contains("wr_comp_missing")) << "the server's message: " << errors[0].toStdString();
    EXPECT_EQ(errors[1], "ERROR: cannot learn the column types of table 'wr_comp_missing'.");
    EXPECT_EQ(statuses(res), QStringList{"ERROR"});
}

// A stop while the server works on a batch it has whole: the server stores
// the batch and answers later, the stop comes half a second in.
struct StopWhileAnswered {
    const char* name;
    int answerAfterMs;
    int secondStopMs; // -1: one stop only
    const char* status;
    bool warned; // the log says the batch may have been stored
};

class StopWhileBatchIsAnswered : public ServerWriter, public ::testing::WithParamInterface<StopWhileAnswered> {
};

TEST_P(StopWhileBatchIsAnswered, RowsTellWhatTheTableHolds)
{
    const StopWhileAnswered c = GetParam();
    chtest::query("DROP TABLE IF EXISTS wr_stop_answer");
    chtest::query("CREATE TABLE wr_stop_answer (id UInt32) ENGINE = Memory");
    ScriptedServer proxy;
    ASSERT_TRUE(proxy.start({QJsonObject{{"forward", chtest::serverUrl()}, {"delay_ms", c.answerAfterMs}}}));
    h.setInput({integerColumn("id")}, {{integer(1)}, {integer(2)}, {integer(3)}});
    auto w = writer("wr_stop_answer");
    w->url = proxy.url();
    RunOptions options;
    options.stopAfterMs = 500;
    std::thread second;
    if (c.secondStopMs >= 0)
        second = std::thread([&] {
            QThread::msleep(c.secondStopMs);
            w->wakeAll();
        });
    QElapsedTimer timer;
    timer.start();
    const RunResult res = h.run(w.get(), options);
    if (second.joinable())
        second.join();
    EXPECT_EQ(res.runStatus, GlobalParameters::Stopped);
    EXPECT_TRUE(res.logTexts(1).isEmpty()) << "a stop is no failure: " << res.logTexts(1).join('|').toStdString();
    EXPECT_EQ(statuses(res), (QStringList{c.status, c.status, c.status}));
    EXPECT_EQ(res.logContains("no answer came for the batch of input rows 1 to 3, which may have been stored"),
              c.warned);
    EXPECT_TRUE(res.logContains("WARNING: upsertClickHouse: stopped while the batch of input rows 1 to 3 is on its "
                                "way: waiting for the server's answer."))
        << "said at the stop, before a second one can end the program";
    if (c.secondStopMs >= 0) {
        EXPECT_LT(timer.elapsed(), c.answerAfterMs - 2000) << "a second stop ends the wait at once";
    }
    EXPECT_EQ(proxy.requests().size(), 1);
    EXPECT_EQ(chtest::query("SELECT count() FROM wr_stop_answer"), "3\n");
}

INSTANTIATE_TEST_SUITE_P(Stops, StopWhileBatchIsAnswered,
                         ::testing::Values(StopWhileAnswered{"OneStopWaitsForTheAnswer", 1000, -1, "OK", false},
                                           StopWhileAnswered{"SecondStopEndsTheWait", 5000, 700, "ERROR", true}),
                         [](const ::testing::TestParamInfo<StopWhileAnswered>& i) { return i.param.name; });

// Any answer but 200 is a failed send: a redirect is not followed (the
// batch would go elsewhere, or twice), and stores nothing.
TEST_F(ServerWriter, ProxyErrorStatusIsAFailedSend)
{
    struct Case {
        int status;
        QStringList headers;
        QByteArray body;
        QString message;
    };
    for (const Case& c : {Case{502, {}, "", "ERROR: HTTP status 502: \n"},
                          Case{302, {"Location: https://ch.example:8443/"}, "",
                               "ERROR: HTTP status 302, pointing to 'https://ch.example:8443/': \n"},
                          Case{307, {"Location: http://ann:Secret7@other:8123/"}, "<html>Moved</html>\n",
                               "ERROR: HTTP status 307, pointing to 'http://ann:***@other:8123/': <html>Moved</html>\n"},
                          Case{204, {}, "", "ERROR: HTTP status 204: \n"}}) {
        ScriptedServer proxy;
        ASSERT_TRUE(proxy.start({proxy.answer(c.body, c.status, c.headers)}));
        h.setInput({integerColumn("id")}, {{integer(1)}});
        auto w = writer("wr_any");
        w->url = proxy.url();
        const RunResult res = h.run(w.get());
        EXPECT_EQ(res.logTexts(1), QStringList{c.message}) << c.status;
        EXPECT_EQ(res.runStatus, GlobalParameters::Failed) << c.status;
        EXPECT_EQ(statuses(res), QStringList{"ERROR"}) << c.status;
    }
}

TEST_F(ServerWriter, RefusedConnectionRetryZeroIsOneAttempt)
{
    h.setInput({integerColumn("id")}, {{integer(1)}});
    auto w = writer("t");
    w->url = "http://127.0.0.1:1";
    w->retry = 0;
    const RunResult res = h.run(w.get());
    EXPECT_EQ(res.logTexts(1), (QStringList{"cURL ERROR code 7", "cURL ERROR: Error POST request"}));
    EXPECT_EQ(res.runStatus, GlobalParameters::Failed);
}

} // namespace
