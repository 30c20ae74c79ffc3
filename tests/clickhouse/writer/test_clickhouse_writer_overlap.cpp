// The writer sends a full batch while it formats the next one: what a user
// sees must not change (order, whole bodies, messages, statuses), a failure
// is reported once the next batch is due, and a second stop ends a send at once.
#include "clickhouse/fake_curl.h"

#include "clickhouse/writer/clickhouse_writer.h"
#include "clickhouse/transport/curl_program.h"
#include "host/main_ui.h"
#include "support/action_harness.h"

#include <QElapsedTimer>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace harness;

namespace {

// About a thousand of these lines fill a batch buffer of 1 MB.
const QString kLongText(1000, QLatin1Char('x'));

class WriterOverlap : public ::testing::Test {
protected:
    std::unique_ptr<ClickHouseWriter> writer()
    {
        auto w = std::make_unique<ClickHouseWriter>(XMLNode::emptyNode(), &h.params);
        w->url = QStringLiteral("http://127.0.0.1:1");
        w->table = QStringLiteral("tbl");
        w->login = "u";
        w->password = "secret";
        w->bufferSize = 1;
        w->curlProgramPath = curl.program();
        return w;
    }
    void longRows(int count, const QString& last = QString())
    {
        QVector<Row> rows;
        for (int i = 0; i < count; ++i)
            rows.append({integer(uint32_t(i)), text(kLongText)});
        if (!last.isNull())
            rows.append({integer(uint32_t(count)), text(last)});
        h.setInput({integerColumn("id"), textColumn("t")}, rows);
    }
    static int lines(const QByteArray& body) { return int(body.count('\n')) - 1; }
    static QStringList statuses(const RunResult& res)
    {
        QStringList out;
        const int c = res.column("ClickHouse_Status_1");
        for (const Row& row : res.rows)
            out.append(row[c].text);
        return out;
    }

    static QStringList oks(int count)
    {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out.append(QStringLiteral("OK"));
        return out;
    }

    ActionHarness h;
    FakeCurl curl;
};

TEST_F(WriterOverlap, FailedBatchIsReportedWhenTheNextOneIsDue)
{
    longRows(3000);
    curl.setExitCode(7);
    auto w = writer();
    w->retry = 1;
    const RunResult res = h.run(w.get());
    EXPECT_EQ(res.logTexts(1), (QStringList{"cURL ERROR code 7", "cURL ERROR code 7", "cURL ERROR: Error POST request"}));
    EXPECT_EQ(res.runStatus, GlobalParameters::Failed);
    ASSERT_EQ(curl.requests(), 2) << "the next batch is not sent after a failed one";
    EXPECT_EQ(curl.body(2), curl.body(1)) << "the retry sends the whole body";
    const int first = lines(curl.body(1));
    EXPECT_TRUE(curl.body(1).startsWith("INSERT INTO tbl (\"id\",\"t\") FORMAT TabSeparated\n0\t" + kLongText.toUtf8()));
    // The rows of the failed batch, those formatted into the next one while
    // it was on its way and the row that did not fit any more: none reached
    // the server, all are passed on, in order, as "ERROR".
    EXPECT_GT(res.rows.size(), first + 1);
    EXPECT_LT(res.rows.size(), 3000);
    EXPECT_EQ(statuses(res).count("ERROR"), res.rows.size());
    for (int i = 0; i < res.rows.size(); ++i)
        ASSERT_EQ(res.rows[i][0], integer(uint32_t(i)));
}

TEST_F(WriterOverlap, BatchesGoOutInOrderWholeAndOnceEach)
{
    longRows(3500);
    auto w = writer();
    const RunResult res = h.run(w.get());
    EXPECT_TRUE(res.logTexts(1).isEmpty()) << res.logTexts(1).join('|').toStdString();
    ASSERT_EQ(curl.requests(), 4);
    int next = 0;
    for (int n = 1; n <= 4; ++n) {
        const QList<QByteArray> body = curl.body(n).split('\n');
        ASSERT_EQ(body.first(), "INSERT INTO tbl (\"id\",\"t\") FORMAT TabSeparated");
        ASSERT_TRUE(body.last().isEmpty());
        for (int i = 1; i + 1 < body.size(); ++i)
            ASSERT_EQ(body[i], QByteArray::number(next++) + '\t' + kLongText.toUtf8());
    }
    EXPECT_EQ(next, 3500);
    EXPECT_EQ(statuses(res).size(), 3500);
    EXPECT_EQ(statuses(res).count("OK"), 3500);
    EXPECT_TRUE(res.trap.isEmpty()) << res.trap.toStdString();
    for (int i = 0; i < res.rows.size(); ++i)
        ASSERT_EQ(res.rows[i][0], integer(uint32_t(i))) << "input order " << res.rows[i][0].integer << " " << res.calls;
}

TEST_F(WriterOverlap, BatchBeforeATooLargeRowStillGoesOutWhole)
{
    longRows(500, QString(2 << 20, QLatin1Char('y')));
    curl.setSleep(1);
    auto w = writer();
    const RunResult res = h.run(w.get());
    EXPECT_EQ(res.logTexts(1), QStringList{"ERROR: buffer too small"});
    EXPECT_EQ(res.runStatus, GlobalParameters::Failed);
    ASSERT_EQ(curl.requests(), 1);
    EXPECT_EQ(lines(curl.body(1)), 500);
    ASSERT_EQ(res.rows.size(), 501);
    EXPECT_EQ(statuses(res).mid(0, 500), oks(500));
    EXPECT_EQ(statuses(res).last(), "ERROR");
}

TEST_F(WriterOverlap, SecondStopEndsARunningSendAtOnce)
{
    longRows(3000);
    curl.setSleep(30);
    auto w = writer();
    RunOptions options;
    options.stopAfterMs = 700;
    // The first stop waits for the server's answer, the second does not.
    std::thread second([&] {
        QThread::msleep(900);
        w->wakeAll();
    });
    QElapsedTimer timer;
    timer.start();
    const RunResult res = h.run(w.get(), options);
    second.join();
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_EQ(res.runStatus, GlobalParameters::Stopped);
    EXPECT_TRUE(res.logTexts(1).isEmpty()) << "a stop is no failure: " << res.logTexts(1).join('|').toStdString();
    EXPECT_EQ(curl.requests(), 1);
    EXPECT_FALSE(statuses(res).contains("OK")) << "no batch was taken";
}

TEST_F(WriterOverlap, RowsComeOutInInputOrderWithTheirBatchesStatus)
{
    // Every third row is left out; the third batch fails after the request
    // went out.
    QVector<Row> rows;
    for (int i = 0; i < 6000; ++i)
        rows.append({integer(uint32_t(i)), text(i % 3 == 2 ? QString("n") : QString("y")), text(kLongText)});
    h.setInput({integerColumn("id"), textColumn("keep"), textColumn("t")}, rows);
    curl.setExitCode(3, 52);
    auto w = writer();
    w->writeAllRows = false;
    w->testCol = "keep";
    w->testValue = "y";
    const RunResult res = h.run(w.get());
    EXPECT_EQ(res.logTexts(1), (QStringList{"cURL ERROR code 52", "cURL ERROR: Error POST request"}));
    ASSERT_EQ(curl.requests(), 3);
    EXPECT_TRUE(res.trap.isEmpty()) << res.trap.toStdString();
    // The ids that went out with the first two batches.
    QSet<uint32_t> sent;
    for (int n = 1; n <= 2; ++n)
        for (const QByteArray& line : curl.body(n).split('\n').mid(1))
            if (!line.isEmpty())
                sent.insert(line.split('\t')[0].toUInt());
    const int c = res.column("ClickHouse_Status_1");
    ASSERT_GT(res.rows.size(), 2000);
    for (int i = 0; i < res.rows.size(); ++i) {
        const Row& row = res.rows[i];
        ASSERT_EQ(row[0], integer(uint32_t(i))) << "input order";
        ASSERT_EQ(row[2], text(kLongText));
        const QString expected = i % 3 == 2 ? "SKIPPED" : sent.contains(uint32_t(i)) ? "OK" : "ERROR";
        ASSERT_EQ(row[c].text, expected) << i;
    }
}

TEST_F(WriterOverlap, StopBeforeTheFirstCallSendsNothing)
{
    longRows(10);
    auto w = writer();
    h.params.runStatus = GlobalParameters::Running;
    ASSERT_EQ(w->init(), 0);
    w->setComputeFunction();
    w->wakeAll();
    EXPECT_EQ(callComputeFunction(w.get()), 1);
    EXPECT_FALSE(w->takeRowReady(0));
    w->close();
    EXPECT_EQ(curl.requests(), 0);
}

TEST(CurlProgramPipe, LargeBodyArrivesByteForByte)
{
    FakeCurl curl;
    GlobalParameters params;
    params.runStatus = GlobalParameters::Running;
    ClickHouseWriter action(XMLNode::emptyNode(), &params);
    QByteArray body(5 << 20, Qt::Uninitialized);
    for (int i = 0; i < body.size(); ++i)
        body[i] = char((uint32_t(i) * 7919u) >> 3);
    CurlProgram p;
    p.program = curl.program();
    EXPECT_TRUE(p.request(&action, "http://x/?query=", {"-gs", "--data-binary", "@-"}, true, "head\n",
                          body.constData(), body.size()));
    ASSERT_EQ(curl.requests(), 1);
    EXPECT_TRUE(curl.body(1) == "head\n" + body);
}

TEST(CurlProgramPipe, CancelledProgramMakesNoFurtherRequest)
{
    FakeCurl curl;
    GlobalParameters params;
    params.runStatus = GlobalParameters::Running;
    ClickHouseWriter action(XMLNode::emptyNode(), &params);
    CurlProgram p;
    p.program = curl.program();
    p.cancel();
    EXPECT_FALSE(p.request(&action, "http://x/?query=", {"-gs"}, false));
    EXPECT_EQ(curl.requests(), 0);
    EXPECT_EQ(params.runStatus, GlobalParameters::Running) << "a cancel is not a failure";
    p.reset();
    EXPECT_TRUE(p.request(&action, "http://x/?query=", {"-gs"}, false));
    EXPECT_EQ(curl.requests(), 1);
}

} // namespace
