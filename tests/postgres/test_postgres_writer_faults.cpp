// The server ends the writer's session in the middle of a run: the run fails
// with one clear message, ends, and every row passed on as "OK" is stored.
#include "test_postgres_writer_server.h"

#include <gtest/gtest.h>

using namespace harness;

namespace {

// Kills the writer's session from the afterCall hook of a 5000-row load, once per case of
// operation and block size. The kill is sent through the role's own SQL helper, which runs in
// another session and so survives to query the table afterwards. What the run passed on is then
// compared with what table f holds.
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
    for (const Case& c : {Case{0, 100}, Case{2, 50}, Case{3, 50}, Case{2, 1}}) {
        SCOPED_TRACE(QString("operation %1 block %2").arg(c.operation).arg(c.block).toStdString());
        me().sql("DROP TABLE IF EXISTS f; CREATE TABLE f (id int PRIMARY KEY, name text)");
        ActionHarness h;
        auto w = pgwtest::makeWriter(me(), &h.params,
                                     QString("table='f' operation='%1' rowSetBufferSize='%2'").arg(c.operation).arg(c.block));
        h.setInput(kColumns, rows(5000));
        bool killed = false;
        RunOptions options;
        options.afterCall = [&](const RunResult& r) {
            // 230 is a multiple of neither 100 nor 50, so the count is not tied to a block's end.
            // The flag keeps later calls from sending the kill again.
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
        // ASSERT, because the next line takes element 0.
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
        // Only ids passed on as "OK" are looked up, so stored rows that were never passed on do
        // not fail the test. Comparing the sorted list with ok as it stands also demands that
        // those rows came out in ascending order, without repeats.
        const QString stored = me().sql("SELECT string_agg(id::text, ',' ORDER BY id) FROM f WHERE id IN ("
                                        + ok.join(",") + ")");
        EXPECT_EQ(stored, ok.join(","));
    }
}
