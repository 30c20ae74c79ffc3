// The server ends the writer's session in the middle of a run: the run fails
// with one clear message, ends, and every row passed on as "OK" is stored.
// A stop while the writer waits on the server ends the run at once when the
// server answers the cancel; a server that does not answer is cut off at a
// second stop.
#include "postgres/tcp_relay.h"
#include "postgres/test_postgres_writer_server.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using namespace harness;

namespace {

const pgwtest::Role& me() { return pgwtest::role("pgw_faults"); }

const QVector<Column> kColumns = {integerColumn("id"), textColumn("name")};

QVector<Row> rows(int n)
{
    QVector<Row> r;
    for (int i = 1; i <= n; ++i)
        r.append({integer(uint32_t(i)), text(QString("row %1").arg(i))});
    return r;
}

} // namespace

TEST(WriterFaults, SessionEndedInTheMiddleOfARun)
{
    REQUIRE_PG_SERVER();
    struct Case {
        int operation;
        int block;
    };
    for (const Case& c : {Case{0, 100}, Case{1, 100}, Case{2, 50}, Case{3, 50}, Case{2, 1}}) {
        SCOPED_TRACE(QString("operation %1 block %2").arg(c.operation).arg(c.block).toStdString());
        me().sql("DROP TABLE IF EXISTS f; CREATE TABLE f (id int PRIMARY KEY, name text)");
        ActionHarness h;
        auto w = pgwtest::makeWriter(me(), &h.params,
                                     QString("table='f' operation='%1' rowSetBufferSize='%2'").arg(c.operation).arg(c.block));
        h.setInput(kColumns, rows(5000));
        bool killed = false;
        RunOptions options;
        options.afterCall = [&](const RunResult& r) {
            if (!killed && r.rows.size() >= 230) {
                killed = true;
                me().sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = current_user "
                         "AND pid <> pg_backend_pid()");
            }
        };
        RunResult r = h.run(w.get(), options);
        EXPECT_TRUE(killed);
        EXPECT_TRUE(r.hasError);
        EXPECT_EQ(r.runStatus, GlobalParameters::Failed);
        EXPECT_TRUE(r.trap.isEmpty()) << r.trap.toStdString();
        ASSERT_EQ(r.logTexts(1).size(), 1) << r.logTexts(1).join("|").toStdString();
        const QString message = r.logTexts(1)[0];
        EXPECT_TRUE(message.contains("terminat") || message.contains("server closed the connection")
                    || message.contains("no connection"))
            << message.toStdString();
        EXPECT_LT(r.rows.size(), 5000);
        QStringList ok;
        for (const Row& row : r.rows)
            if (row[2].text == "OK")
                ok.append(QString::number(row[0].integer));
        EXPECT_GE(ok.size(), 230);
        const QString stored = me().sql("SELECT string_agg(id::text, ',' ORDER BY id) FROM f WHERE id IN ("
                                        + ok.join(",") + ")");
        EXPECT_EQ(stored, ok.join(","));
    }
}

TEST(WriterFaults, StopEndsAWaitOnTheServerInEveryFamily)
{
    REQUIRE_PG_SERVER();
    struct Case {
        int operation;
        int block;
    };
    pgtest::TcpRelay relay(pgtest::server().port().toInt());
    for (bool silent : {false, true}) {
        for (const Case& c : {Case{0, 100}, Case{1, 100}, Case{2, 50}, Case{2, 1}, Case{3, 50}}) {
            SCOPED_TRACE(QString("operation %1 block %2%3")
                             .arg(c.operation)
                             .arg(c.block)
                             .arg(silent ? ", server silent" : "")
                             .toStdString());
            me().sql("DROP TABLE IF EXISTS f; CREATE TABLE f (id int PRIMARY KEY, name text)");
            // Another session holds the table: the writer's first statement waits.
            QProcess holder;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("PGPASSWORD", me().password);
            holder.setProcessEnvironment(env);
            holder.start(pgtest::server().value("PG_BIN") + "/psql",
                         {"-X", "-q", "-h", pgtest::server().host(), "-p", pgtest::server().port(), "-U", me().name,
                          "-d", pgtest::server().db(), "-c",
                          "BEGIN; LOCK TABLE f IN ACCESS EXCLUSIVE MODE; SELECT pg_sleep(30); COMMIT;"});
            QString locked;
            for (int i = 0; i < 100 && locked != "1"; ++i) {
                QThread::msleep(20);
                locked = me().sql("SELECT count(*) FROM pg_locks WHERE relation = 'f'::regclass AND granted "
                                  "AND mode = 'AccessExclusiveLock'");
            }
            ASSERT_EQ(locked, "1");

            relay.frozen = false;
            ActionHarness h;
            auto w = pgwtest::makeWriter(me(), &h.params,
                                         QString("table='f' operation='%1' rowSetBufferSize='%2'").arg(c.operation).arg(c.block));
            if (silent)
                w->port = QString::number(relay.port());
            h.setInput(kColumns, rows(500));
            std::thread freeze([&] {
                QThread::msleep(400);
                relay.frozen = silent;
            });
            RunOptions options;
            options.stopAfterMs = 800;
            // A silent server's answer may still come: only a second stop
            // gives up on it.
            std::thread secondStop([&] {
                QThread::msleep(1500);
                if (silent)
                    w->wakeAll();
            });
            QElapsedTimer timer;
            timer.start();
            const RunResult r = h.run(w.get(), options);
            freeze.join();
            secondStop.join();
            EXPECT_LT(timer.elapsed(), 3500);
            EXPECT_TRUE(r.logTexts(1).isEmpty()) << r.logTexts(1).join("|").toStdString();
            EXPECT_EQ(r.runStatus, GlobalParameters::Stopped);
            if (silent && !r.rows.isEmpty()) {
                // The block that went out may be stored once the table is
                // free: its rows are "ERROR", and the log says so.
                EXPECT_EQ(pgwtest::statuses(r).count("ERROR"), r.rows.size());
                EXPECT_TRUE(r.logContains("WARNING: upsertPostgre: no answer came for the block of input rows 0 to "));
            } else {
                EXPECT_TRUE(r.rows.isEmpty());
            }
            if (!silent) {
                // The server dropped the writer's statement although the table
                // is still held.
                QString waiting;
                for (int i = 0; i < 50 && waiting != "0"; ++i) {
                    QThread::msleep(20);
                    waiting = me().sql("SELECT count(*) FROM pg_stat_activity WHERE usename = current_user AND "
                                       "state = 'active' AND pid <> pg_backend_pid() AND query NOT LIKE '%LOCK TABLE%'");
                }
                EXPECT_EQ(waiting, "0");
            }
            relay.frozen = false;
            me().sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = current_user "
                     "AND pid <> pg_backend_pid()");
            holder.waitForFinished(5000);
        }
    }
}
