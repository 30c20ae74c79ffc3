// A stop while the writer waits for the answer to a block the server has
// committed, over a slow network (the server's answers arrive 3 s late): the
// first stop waits for the answer and passes the rows on as the server
// answered; a second stop ends the wait at once, and the rows, which may be
// in the table, are passed on as "ERROR" with a warning naming them.
#include "postgres/tcp_relay.h"
#include "postgres/test_postgres_writer_server.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using namespace harness;

namespace {

const pgwtest::Role& me() { return pgwtest::role("pgw_late"); }

constexpr int kRows = 1000;
constexpr int kAnswerDelayMs = 3000;

QVector<Row> rows(int n)
{
    QVector<Row> r;
    for (int i = 1; i <= n; ++i)
        r.append({integer(uint32_t(i)), text(QString("row %1").arg(i))});
    return r;
}

std::string logOf(const RunResult& r)
{
    QString all;
    for (const LogLine& l : r.log)
        all += QString::number(l.level) + ": " + l.text + "\n";
    return all.toStdString();
}

struct LateAnswer {
    const char* name;
    int operation;
    // What the writer sends last for its block: after it, answers are late.
    std::string lastMessage;
    bool secondStop;
};

void PrintTo(const LateAnswer& c, std::ostream* os)
{
    *os << c.name;
}

class WriterLateAnswers : public ::testing::TestWithParam<LateAnswer> {
protected:
    void SetUp() override { REQUIRE_PG_SERVER(); }
};

} // namespace

TEST_P(WriterLateAnswers, RowsTellWhatTheTableHolds)
{
    const LateAnswer c = GetParam();
    me().sql("DROP TABLE IF EXISTS late; CREATE TABLE late (id int PRIMARY KEY, name text)");
    pgtest::TcpRelay relay(pgtest::server().port().toInt());
    relay.delayAnswersAfter(c.lastMessage, kAnswerDelayMs);

    ActionHarness h;
    auto w = pgwtest::makeWriter(me(), &h.params,
                                 QString("table='late' operation='%1' rowSetBufferSize='%2'").arg(c.operation).arg(kRows));
    w->port = QString::number(relay.port());
    h.setInput({integerColumn("id"), textColumn("name")}, rows(kRows));

    // The stops come once the block went out whole, while its answer is on
    // its slow way.
    std::atomic<bool> finished{false};
    std::chrono::steady_clock::time_point sentAt;
    std::thread stopper([&] {
        while (!finished && !relay.triggered(&sentAt))
            QThread::msleep(5);
        if (finished)
            return;
        QThread::msleep(500);
        h.params.runStatus = GlobalParameters::Stopped;
        w->wakeAll();
        if (c.secondStop) {
            QThread::msleep(500);
            w->wakeAll();
        }
    });
    const RunResult r = h.run(w.get());
    finished = true;
    stopper.join();
    const auto waited = std::chrono::steady_clock::now() - sentAt;

    ASSERT_TRUE(relay.triggered()) << logOf(r);
    EXPECT_EQ(r.runStatus, GlobalParameters::Stopped);
    EXPECT_TRUE(r.logTexts(1).isEmpty()) << "a stop is no failure: " << r.logTexts(1).join("|").toStdString();
    // The server committed the block before the stops came.
    EXPECT_EQ(me().sql("SELECT count(*) FROM late"), QString::number(kRows));
    ASSERT_EQ(r.rows.size(), kRows) << "every row of the block is passed on";
    const QStringList s = pgwtest::statuses(r);
    const QString expected = c.secondStop ? "ERROR" : "OK";
    EXPECT_EQ(s.count(expected), kRows) << s.first().toStdString();
    const QString warning = QString("WARNING: upsertPostgre: no answer came for the block of input rows 0 to %1, "
                                    "which may have been stored all the same; its rows are passed on as \"ERROR\".")
                                .arg(kRows - 1);
    EXPECT_EQ(r.logContains(warning), c.secondStop) << logOf(r);
    EXPECT_EQ(r.hasWarning, c.secondStop);
    if (c.secondStop)
        EXPECT_LT(waited, std::chrono::milliseconds(kAnswerDelayMs - 500)) << "a second stop ends the wait at once";
    else
        EXPECT_GE(waited, std::chrono::milliseconds(kAnswerDelayMs)) << "the answer was waited for";
}

INSTANTIATE_TEST_SUITE_P(
    Stops, WriterLateAnswers,
    ::testing::Values(LateAnswer{"CopyOneStopWaits", 0, std::string("c\0\0\0\4", 5), false},
                      LateAnswer{"CopySecondStopEndsTheWait", 0, std::string("c\0\0\0\4", 5), true},
                      LateAnswer{"BinaryCopySecondStopEndsTheWait", 1, std::string("c\0\0\0\4", 5), true},
                      LateAnswer{"TextOneStopWaits", 3, "INSERT INTO", false},
                      LateAnswer{"TextSecondStopEndsTheWait", 3, "INSERT INTO", true},
                      LateAnswer{"PreparedBlockOneStopWaits", 2, std::string("E\0\0\0\x09\0\0\0\0\0", 10), false},
                      LateAnswer{"PreparedBlockSecondStopEndsTheWait", 2, std::string("E\0\0\0\x09\0\0\0\0\0", 10), true}),
    [](const ::testing::TestParamInfo<LateAnswer>& i) { return i.param.name; });
