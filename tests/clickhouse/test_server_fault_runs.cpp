// ClickHouse and upsertClickHouse against a server of this program's own that
// is down, stops, restarts or drops the connection in the middle of a run, a
// query that fails after rows have streamed, and a response cut mid-line:
// one clear message, no hang, no crash, no partial row, and every row the
// writer passed on as "OK" stored.
#include "clickhouse/reader/clickhouse_reader.h"
#include "clickhouse/writer/clickhouse_writer.h"
#include "support/action_harness.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/types.h>

using namespace harness;

namespace {

bool alive(qint64 pid)
{
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    // A server that ended but was not reaped yet is gone too.
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) != "Z";
}

// A server started by scripts/clickhouse-start.sh for this program alone;
// stopped, killed and started again on the same folder and ports.
class PrivateServer {
public:
    PrivateServer()
    {
        folder = dir.filePath("ch");
        QProcess p;
        p.start("bash", {DRAVIK_SOURCE_DIR "/scripts/clickhouse-start.sh", folder});
        p.waitForFinished(90000);
        if (p.exitCode() != 0) {
            error = "clickhouse-start.sh failed: " + QString::fromUtf8(p.readAllStandardError());
            return;
        }
        QFile env(folder + "/server.env");
        env.open(QIODevice::ReadOnly);
        for (const QByteArray& line : env.readAll().split('\n')) {
            const int eq = line.indexOf('=');
            if (line.startsWith("CH_URL="))
                url = QString::fromUtf8(line.mid(eq + 1));
            if (line.startsWith("CH_PID="))
                pid = line.mid(eq + 1).toLongLong();
        }
    }
    ~PrivateServer()
    {
        end(SIGTERM);
        QProcess p;
        p.start("bash", {DRAVIK_SOURCE_DIR "/scripts/clickhouse-stop.sh", folder});
        p.waitForFinished(60000);
    }

    // Ends the server with sig (SIGTERM: a shutdown; SIGKILL: connections
    // drop where they are).
    bool end(int sig)
    {
        if (!alive(pid))
            return true;
        ::kill(pid_t(pid), sig);
        for (int i = 0; i < 300 && alive(pid); ++i)
            QThread::msleep(50);
        if (alive(pid)) {
            ::kill(pid_t(pid), SIGKILL);
            QThread::msleep(500);
        }
        return !alive(pid);
    }
    bool start()
    {
        if (alive(pid))
            return true;
        qint64 started = 0;
        if (!QProcess::startDetached("setsid", {"/usr/sbin/clickhouse-server", "--config-file=" + folder + "/config.xml"},
                                     folder, &started))
            return false;
        // setsid may fork: the server is found by its command line.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000) {
            if (query("SELECT 1") == "1\n") {
                pid = started;
                QProcess pgrep;
                pgrep.start("pgrep", {"-f", "-n", "clickhouse-server.*" + folder + "/config.xml"});
                pgrep.waitForFinished(5000);
                const qint64 found = pgrep.readAllStandardOutput().trimmed().toLongLong();
                if (found > 0)
                    pid = found;
                return true;
            }
            QThread::msleep(200);
        }
        return false;
    }
    bool restart() { return end(SIGTERM) && start(); }

    // A statement as the default user; the body, empty when refused.
    QByteArray query(const QByteArray& statement, bool* ok = nullptr) const
    {
        QProcess curl;
        curl.start("curl", {"-sS", "--max-time", "30", "-w", "\n%{http_code}", "--data-binary", "@-", url + "/"});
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
        return code == "200" ? out : QByteArray();
    }

    QTemporaryDir dir;
    QString folder;
    QString url;
    qint64 pid = 0;
    QString error;
};

PrivateServer* server = nullptr;

enum class Fault { Stop, Restart, Drop };

const char* faultName(Fault f)
{
    return f == Fault::Stop ? "stopped" : f == Fault::Restart ? "restarted" : "connection dropped";
}

void inflict(Fault f)
{
    switch (f) {
    case Fault::Stop:
        EXPECT_TRUE(server->end(SIGTERM));
        break;
    case Fault::Restart:
        EXPECT_TRUE(server->restart());
        break;
    case Fault::Drop:
        // Killed where it is, and back at once: the connection drops mid-transfer.
        EXPECT_TRUE(server->end(SIGKILL));
        EXPECT_TRUE(server->start());
        break;
    }
}

QString levelTexts(const RunResult& r)
{
    QString all;
    for (const LogLine& l : r.log)
        all += QString::number(l.level) + ": " + l.text + "\n";
    return all;
}

class ClickHouseFaultRuns : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new PrivateServer; }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(server->error.isEmpty()) << server->error.toStdString();
        ASSERT_TRUE(server->start());
    }

    std::unique_ptr<ClickHouseReader> reader(GlobalParameters* params, const QString& sql)
    {
        auto r = std::make_unique<ClickHouseReader>(XMLNode::emptyNode(), params);
        r->url = server->url;
        r->sql = sql;
        r->bufferSize = 1;
        r->retry = 1;
        r->trim = false;
        return r;
    }
    std::unique_ptr<ClickHouseWriter> writer(GlobalParameters* params, const QString& table)
    {
        auto w = std::make_unique<ClickHouseWriter>(XMLNode::emptyNode(), params);
        w->url = server->url;
        w->table = table;
        w->bufferSize = 1;
        w->retry = 1;
        return w;
    }
};

// Rows whose text tells whether they arrived whole.
const QString kPad(60, 'x');
const QString kCheckedRows = "SELECT number AS n, concat('" + kPad + "', toString(number)) AS t FROM numbers(%1)"
                             " FORMAT TSVWithNames";

void expectWholeRows(const RunResult& r)
{
    for (int i = 0; i < r.rows.size(); ++i) {
        ASSERT_EQ(r.rows[i].size(), 2) << i;
        ASSERT_EQ(r.rows[i][0].text, QString::number(i)) << i;
        ASSERT_EQ(r.rows[i][1].text, QString(60, 'x') + QString::number(i)) << i;
    }
}

} // namespace

TEST_F(ClickHouseFaultRuns, BothActionsFailClearlyWhileTheServerIsDown)
{
    ASSERT_TRUE(server->end(SIGTERM));
    {
        ActionHarness h;
        auto r = reader(&h.params, "SELECT 1 AS one FORMAT TSVWithNames");
        QElapsedTimer t;
        t.start();
        const RunResult result = h.run(r.get());
        EXPECT_LT(t.elapsed(), 20000);
        EXPECT_TRUE(result.trap.isEmpty()) << result.trap.toStdString();
        EXPECT_EQ(result.runStatus, GlobalParameters::Failed);
        EXPECT_EQ(result.rows.size(), 0);
        EXPECT_FALSE(result.logTexts(1).isEmpty()) << levelTexts(result).toStdString();
    }
    {
        ActionHarness h;
        h.setInput({integerColumn("id")}, {{integer(1)}, {integer(2)}});
        auto w = writer(&h.params, "t");
        QElapsedTimer t;
        t.start();
        const RunResult result = h.run(w.get());
        EXPECT_LT(t.elapsed(), 20000);
        EXPECT_TRUE(result.trap.isEmpty()) << result.trap.toStdString();
        EXPECT_EQ(result.runStatus, GlobalParameters::Failed);
        EXPECT_FALSE(result.logTexts(1).isEmpty()) << levelTexts(result).toStdString();
        for (const Row& row : result.rows)
            EXPECT_NE(row.last().text, "OK");
    }
}

// The reader streams a large result and loses its server: the run fails
// with a message; the rows passed on are whole and in order.
TEST_F(ClickHouseFaultRuns, ReaderWhenTheServerGoesAwayMidStream)
{
    for (Fault fault : {Fault::Stop, Fault::Restart, Fault::Drop}) {
        SCOPED_TRACE(faultName(fault));
        ASSERT_TRUE(server->start());
        ActionHarness h;
        auto r = reader(&h.params, kCheckedRows.arg(50000000));
        bool done = false;
        const RunOptions options = onceAfterRows(2000, [&] { inflict(fault); }, &done);
        QElapsedTimer t;
        t.start();
        const RunResult result = h.run(r.get(), options);
        EXPECT_LT(t.elapsed(), 90000);
        EXPECT_TRUE(done);
        EXPECT_TRUE(result.trap.isEmpty()) << result.trap.toStdString();
        EXPECT_TRUE(result.hasError) << levelTexts(result).toStdString();
        EXPECT_EQ(result.runStatus, GlobalParameters::Failed);
        EXPECT_FALSE(result.logTexts(1).isEmpty());
        EXPECT_LT(result.rows.size(), 50000000);
        expectWholeRows(result);
    }
}

// The server fails the query after it has sent rows: its error text comes in
// the body of a response that began as a success. The run fails with the
// server's message, and none of that text becomes a row.
TEST_F(ClickHouseFaultRuns, QueryFailingAfterRowsHaveStreamed)
{
    ActionHarness h;
    auto r = reader(&h.params, "SELECT number AS n, concat('" + kPad + "', toString(number)) AS t,"
                               " throwIf(number = 400000) AS f FROM numbers(1000000)"
                               " SETTINGS max_block_size = 1000 FORMAT TSVWithNames");
    const RunResult result = h.run(r.get());
    EXPECT_TRUE(result.trap.isEmpty()) << result.trap.toStdString();
    EXPECT_TRUE(result.hasError) << levelTexts(result).toStdString();
    EXPECT_EQ(result.runStatus, GlobalParameters::Failed);
    EXPECT_TRUE(result.logContains("throwIf")) << levelTexts(result).toStdString();
    EXPECT_LE(result.rows.size(), 400000);
    for (int i = 0; i < result.rows.size(); ++i) {
        ASSERT_EQ(result.rows[i].size(), 3) << i;
        ASSERT_EQ(result.rows[i][0].text, QString::number(i)) << i;
        ASSERT_EQ(result.rows[i][2].text, "0") << i;
    }
}

// The connection drops in the middle of a line: the part of the line that
// came is no row.
TEST_F(ClickHouseFaultRuns, ResponseCutMidLine)
{
    ActionHarness h;
    // Lines of about a kilobyte: a cut lands inside one.
    auto r = reader(&h.params, "SELECT number AS n, concat('" + kPad + "', toString(number)) AS t, '"
                               + QString(1000, 'y') + "' AS pad FROM numbers(50000000) FORMAT TSVWithNames");
    bool done = false;
    const RunOptions options = onceAfterRows(500, [&] { EXPECT_TRUE(server->end(SIGKILL)); }, &done);
    const RunResult result = h.run(r.get(), options);
    ASSERT_TRUE(server->start());
    EXPECT_TRUE(done);
    EXPECT_TRUE(result.trap.isEmpty()) << result.trap.toStdString();
    EXPECT_TRUE(result.hasError) << levelTexts(result).toStdString();
    EXPECT_EQ(result.runStatus, GlobalParameters::Failed);
    for (int i = 0; i < result.rows.size(); ++i) {
        ASSERT_EQ(result.rows[i].size(), 3) << i;
        ASSERT_EQ(result.rows[i][0].text, QString::number(i)) << i;
        ASSERT_EQ(result.rows[i][1].text, QString(60, 'x') + QString::number(i)) << i;
        ASSERT_EQ(result.rows[i][2].text, QString(1000, 'y')) << i;
    }
}

// The writer sends batch after batch and loses its server: the run ends (a
// failure with a message, or a success when a retry reached the server
// again); every row passed on as "OK" is in the table.
TEST_F(ClickHouseFaultRuns, WriterWhenTheServerGoesAway)
{
    for (Fault fault : {Fault::Stop, Fault::Restart, Fault::Drop}) {
        SCOPED_TRACE(faultName(fault));
        ASSERT_TRUE(server->start());
        server->query("DROP TABLE IF EXISTS wf");
        server->query("CREATE TABLE wf (id UInt32, pad String) ENGINE = MergeTree ORDER BY id");
        QVector<Row> rows;
        const int n = 120000;
        for (int i = 0; i < n; ++i)
            rows.append({integer(uint32_t(i)), text(QString("row %1 ").arg(i) + QString(80, 'p'))});
        ActionHarness h;
        h.setInput({integerColumn("id"), textColumn("pad")}, rows);
        auto w = writer(&h.params, "wf");
        bool done = false;
        const RunOptions options = onceAfterRows(15000, [&] { inflict(fault); }, &done);
        QElapsedTimer t;
        t.start();
        const RunResult result = h.run(w.get(), options);
        EXPECT_LT(t.elapsed(), 120000);
        EXPECT_TRUE(done);
        EXPECT_TRUE(result.trap.isEmpty()) << result.trap.toStdString();
        if (result.runStatus == GlobalParameters::Failed)
            EXPECT_FALSE(result.logTexts(1).isEmpty());
        else
            EXPECT_EQ(result.rows.size(), n) << levelTexts(result).toStdString();
        ASSERT_TRUE(server->start());
        // The "OK" rows as ranges of ids.
        QByteArray ranges;
        int okCount = 0;
        int first = -1, last = -2;
        auto flush = [&] {
            if (first >= 0)
                ranges += (ranges.isEmpty() ? "" : " OR ") + QByteArray("id BETWEEN ") + QByteArray::number(first)
                          + " AND " + QByteArray::number(last);
        };
        for (const Row& row : result.rows) {
            if (row.last().text != "OK")
                continue;
            ++okCount;
            const int id = int(row[0].integer);
            if (id != last + 1) {
                flush();
                first = id;
            }
            last = id;
        }
        flush();
        if (okCount == 0)
            continue;
        EXPECT_EQ(server->query("SELECT uniqExact(id) FROM wf WHERE " + ranges),
                  QByteArray::number(okCount) + "\n")
            << levelTexts(result).toStdString();
    }
}
