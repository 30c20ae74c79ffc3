// Both ClickHouse actions while their server dies or starts again mid-run:
// the run fails with a clear message or completes, nothing hangs, and every
// row the writer passed on as "OK" is in the table.
#include "clickhouse_test_server.h"
#include "private_server.h"

#include "clickhouse/reader/clickhouse_reader.h"
#include "clickhouse/writer/clickhouse_writer.h"
#include "support/action_harness.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace harness;

namespace {

class ServerFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_CLICKHOUSE_SERVER();
        ASSERT_TRUE(server.start());
    }

    // Writes n rows into a table that keeps its data on disk, with the
    // server killed (and, when asked, started again) once the first rows
    // were passed on; returns the result.
    RunResult loadWhileTheServerFails(bool restart)
    {
        server.query("CREATE TABLE kept (id UInt32, pad String) ENGINE = MergeTree ORDER BY id");
        QVector<Row> rows;
        for (int i = 0; i < 200000; ++i)
            rows.append({integer(uint32_t(i)), text(QString(100, QLatin1Char('k')))});
        h.setInput({integerColumn("id"), textColumn("pad")}, rows);
        ClickHouseWriter w(XMLNode::emptyNode(), &h.params);
        w.url = server.url();
        w.table = "kept";
        w.bufferSize = 1;
        bool failed = false;
        bool restarted = false;
        RunOptions options;
        options.afterCall = [&](const RunResult& res) {
            if (!failed && !res.rows.isEmpty()) {
                failed = true;
                server.kill();
                if (restart)
                    restarted = server.restart();
            }
        };
        QElapsedTimer timer;
        timer.start();
        const RunResult res = h.run(&w, options);
        EXPECT_LT(timer.elapsed(), 60000);
        EXPECT_TRUE(failed);
        EXPECT_EQ(restarted, restart);
        return res;
    }

    // Every row passed on as OK is in the table.
    void okRowsAreStored(const RunResult& res)
    {
        int ok = 0;
        for (const Row& row : res.rows)
            if (row.last().text == "OK")
                ++ok;
        for (int i = 0; i < ok; ++i)
            ASSERT_EQ(res.rows[i].last().text, "OK") << "the rows passed on as OK are the first ones";
        EXPECT_EQ(server.query("SELECT count() FROM kept WHERE id < " + QByteArray::number(ok)),
                  QByteArray::number(ok) + "\n");
    }

    ActionHarness h;
    PrivateServer server;
};

TEST_F(ServerFaults, ReaderFailsWhenTheServerDiesMidStream)
{
    ClickHouseReader r(XMLNode::emptyNode(), &h.params);
    r.url = server.url();
    r.sql = "SELECT number AS n FROM system.numbers LIMIT 300000000 FORMAT TSVWithNames";
    r.bufferSize = 1;
    bool killed = false;
    RunOptions options;
    options.afterCall = [&](const RunResult& res) {
        if (!killed && res.rows.size() == 100000) {
            killed = true;
            server.kill();
        }
    };
    QElapsedTimer timer;
    timer.start();
    const RunResult res = h.run(&r, options);
    EXPECT_LT(timer.elapsed(), 30000);
    EXPECT_EQ(res.runStatus, GlobalParameters::Failed);
    ASSERT_EQ(res.logTexts(1).size(), 1);
    EXPECT_TRUE(res.logTexts(1)[0].startsWith("ClickHouse Error: the transfer broke off: "))
        << res.logTexts(1)[0].toStdString();
    for (int i = 0; i < res.rows.size(); ++i)
        ASSERT_EQ(res.rows[i][0].text, QString::number(i)) << "no row is cut";
}

TEST_F(ServerFaults, ReaderOfAStoppedServerSaysSo)
{
    server.kill();
    ClickHouseReader r(XMLNode::emptyNode(), &h.params);
    r.url = server.url();
    r.sql = "SELECT 1";
    r.retry = 2; // two more after the first
    const RunResult res = h.run(&r);
    EXPECT_EQ(res.runStatus, GlobalParameters::Failed);
    ASSERT_EQ(res.logTexts(1).size(), 1);
    EXPECT_TRUE(res.logTexts(1)[0].startsWith("ClickHouse Error: cannot reach the server after 3 attempt(s): "))
        << res.logTexts(1)[0].toStdString();
}

TEST_F(ServerFaults, WriterFailsWhenTheServerDiesAndOkRowsAreStored)
{
    const RunResult res = loadWhileTheServerFails(false);
    EXPECT_EQ(res.runStatus, GlobalParameters::Failed);
    ASSERT_FALSE(res.logTexts(1).isEmpty());
    EXPECT_EQ(res.logTexts(1).last(), "cURL ERROR: Error POST request") << res.logTexts(1).join('|').toStdString();
    ASSERT_TRUE(server.restart());
    okRowsAreStored(res);
}

TEST_F(ServerFaults, WriterAcrossARestartStoresEveryOkRow)
{
    const RunResult res = loadWhileTheServerFails(true);
    // The batch on its way when the server died failed; one sent after the
    // restart may have gone through.
    if (res.runStatus == GlobalParameters::Failed)
        EXPECT_FALSE(res.logTexts(1).isEmpty());
    else
        EXPECT_EQ(res.rows.size(), 200000);
    okRowsAreStored(res);
}

} // namespace
