// The COPY pipeline ended at each of its points (a stop, an upstream failure,
// a row the server refuses): the rows passed on as "OK" are exactly the rows
// in the table, whatever was in flight or read ahead at that moment.
#include "postgres/test_postgres_writer_server.h"

#include <QThread>
#include <gtest/gtest.h>

using namespace harness;

namespace {

const pgwtest::Role& me() { return pgwtest::role("pgw_copy_pipeline"); }

const QVector<Column> kColumns = {integerColumn("id"), textColumn("name"), numberColumn("x")};

constexpr int kRows = 1000;
constexpr int kBlock = 100;
// The row whose NULL name the table refuses, when a case asks for one.
constexpr int kRefused = 250;

QVector<Row> rows(bool withRefused)
{
    QVector<Row> r;
    for (int i = 1; i <= kRows; ++i)
        r.append({integer(uint32_t(i)), withRefused && i == kRefused ? null() : text(QString("it's row %1").arg(i)),
                  number(i / 8.0)});
    return r;
}

enum class End { Stop, UpstreamFailure, Refused };

struct Case {
    const char* guards;
    End end;
    int afterRows;  // the end comes once this many rows were passed on...
    int afterCalls; // ...or after this many calls (-1: not by calls)
    int passedOn;   // rows passed on in all
    int errorMode;
    bool failed;    // the run is marked failed, with one message
};

} // namespace

TEST(WriterCopyPipeline, RowsPassedOnAreTheRowsStored)
{
    REQUIRE_PG_SERVER();
    const Case cases[] = {
        // Block 1 is sent and its COPY open; block 2 is being read.
        {"stop while block 1 is in flight and block 2 is read", End::Stop, -1, 1, 0, 1, false},
        {"upstream failure while block 1 is in flight", End::UpstreamFailure, -1, 1, 0, 1, false},
        // Block 1 was closed and its rows are being passed on; block 2 is in
        // flight: the rest of block 1 still goes out, block 2 is not stored.
        {"stop while block 1's rows are passed on", End::Stop, 50, -1, kBlock, 1, false},
        {"upstream failure while block 1's rows are passed on", End::UpstreamFailure, 50, -1, kBlock, 1, false},
        {"stop right after block 3's last row", End::Stop, 3 * kBlock, -1, 3 * kBlock, 1, false},
        {"upstream failure right after block 3's last row", End::UpstreamFailure, 3 * kBlock, -1, 3 * kBlock, 1,
         false},
        // Block 3 holds the refused row; it is closed when block 4 was read:
        // the rows of blocks 3 and 4 follow those of blocks 1 and 2 as "ERROR".
        {"refused row in block 3, errorMode 0", End::Refused, -1, -1, 4 * kBlock, 0, true},
        {"refused row in block 3, errorMode 1", End::Refused, -1, -1, kRows, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guards);
        me().sql("DROP TABLE IF EXISTS p; CREATE TABLE p (id int PRIMARY KEY, name text NOT NULL, x float8)");
        ActionHarness h;
        auto w = pgwtest::makeWriter(me(), &h.params,
                                     QString("table='p' operation='0' rowSetBufferSize='%1' errorMode='%2'")
                                         .arg(kBlock)
                                         .arg(c.errorMode));
        h.setInput(kColumns, rows(c.end == End::Refused));
        bool ended = false;
        RunOptions options;
        options.afterCall = [&](const RunResult& r) {
            if (ended || c.end == End::Refused)
                return;
            if (r.rows.size() < c.afterRows || (c.afterCalls >= 0 && r.calls < c.afterCalls))
                return;
            ended = true;
            if (c.end == End::Stop) {
                h.params.runStatus = GlobalParameters::Stopped;
                w->wakeAll();
            } else {
                h.params.runStatus = GlobalParameters::Failed;
            }
        };
        const RunResult r = h.run(w.get(), options);
        EXPECT_TRUE(r.trap.isEmpty()) << r.trap.toStdString();
        EXPECT_EQ(r.rows.size(), c.passedOn);
        EXPECT_EQ(r.logTexts(1).size(), c.failed ? 1 : 0) << r.logTexts(1).join("|").toStdString();
        if (c.failed) {
            EXPECT_TRUE(r.logTexts(1).value(0).startsWith("Error: cannot close stdin(2)("))
                << r.logTexts(1).value(0).toStdString();
        }

        QStringList ok;
        for (const Row& row : r.rows) {
            const QString status = row[3].text;
            const bool refused = c.end == End::Refused
                                 && (row[0].integer == uint32_t(kRefused)
                                     || (c.errorMode == 0 && row[0].integer > uint32_t(2 * kBlock)));
            EXPECT_EQ(status, refused ? "ERROR" : "OK") << row[0].integer;
            if (status == "OK")
                ok.append(QString::number(row[0].integer));
        }
        EXPECT_EQ(me().sql("SELECT coalesce(string_agg(id::text, ',' ORDER BY id), '') FROM p"), ok.join(","));
        // The session of the run is gone, and with it what was read ahead.
        QString sessions;
        for (int i = 0; i < 100 && sessions != "0"; ++i) {
            if (i)
                QThread::msleep(20);
            sessions = me().sql("SELECT count(*) FROM pg_stat_activity WHERE usename = current_user "
                                "AND pid <> pg_backend_pid()");
        }
        EXPECT_EQ(sessions, "0");
    }
}
