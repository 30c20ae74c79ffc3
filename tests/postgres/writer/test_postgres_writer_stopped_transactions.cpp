// A stop inside grouped transactions (commitInterval): the blocks are passed
// on before their transaction commits, so the rows passed on since the last
// COMMIT are rolled back with it; the log names them and their count.
#include "postgres/test_postgres_writer_server.h"

#include <gtest/gtest.h>

using namespace harness;

namespace {

const pgwtest::Role& me() { return pgwtest::role("pgw_stopped_tx"); }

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

} // namespace

TEST(WriterStoppedTransactions, RowsPassedOnAndRolledBackAreNamed)
{
    REQUIRE_PG_SERVER();
    const struct {
        const char* name;
        int operation;
        int block;
    } cases[] = {
        {"COPY", 0, 100},
        {"binary COPY", 1, 100},
        {"prepared blocks", 2, 100},
        {"prepared rows", 2, 1},
        {"text batches", 3, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        me().sql("DROP TABLE IF EXISTS grouped; CREATE TABLE grouped (id int PRIMARY KEY, name text)");
        ActionHarness h;
        auto w = pgwtest::makeWriter(me(), &h.params,
                                     QString("table='grouped' operation='%1' rowSetBufferSize='%2' commitInterval='1000'")
                                         .arg(c.operation)
                                         .arg(c.block));
        h.setInput({integerColumn("id"), textColumn("name")}, rows(3000));
        bool stopped = false;
        const RunOptions options = onceAfterRows(1350, [&] {
            h.params.runStatus = GlobalParameters::Stopped;
            w->wakeAll();
        }, &stopped);
        const RunResult r = h.run(w.get(), options);
        ASSERT_TRUE(stopped);
        EXPECT_EQ(r.runStatus, GlobalParameters::Stopped);
        EXPECT_TRUE(r.logTexts(1).isEmpty()) << logOf(r);

        // Rows go on in input order; the table holds whole transactions.
        const int passedOn = r.rows.size();
        for (int i = 0; i < passedOn; ++i)
            ASSERT_EQ(r.rows[i][0].integer, uint32_t(i + 1));
        const int stored = me().sql("SELECT count(*) FROM grouped").toInt();
        EXPECT_EQ(stored % 1000, 0);
        EXPECT_EQ(me().sql("SELECT coalesce(max(id), 0) FROM grouped").toInt(), stored);
        ASSERT_GT(passedOn, stored) << "the stop came inside a transaction";
        const QString warning = QString("WARNING: upsertPostgre: the run ended inside a transaction: %1 rows passed on "
                                        "(input rows %2 to %3) were rolled back and are not in the table.")
                                    .arg(passedOn - stored)
                                    .arg(stored)
                                    .arg(passedOn - 1);
        EXPECT_TRUE(r.logContains(warning)) << warning.toStdString() << "\n" << logOf(r);
        EXPECT_TRUE(r.hasWarning);
    }
}

TEST(WriterStoppedTransactions, ACommittedRunWarnsOfNothing)
{
    REQUIRE_PG_SERVER();
    for (int operation : {0, 2, 3}) {
        SCOPED_TRACE(operation);
        me().sql("DROP TABLE IF EXISTS grouped; CREATE TABLE grouped (id int PRIMARY KEY, name text)");
        ActionHarness h;
        auto w = pgwtest::makeWriter(
            me(), &h.params,
            QString("table='grouped' operation='%1' rowSetBufferSize='100' commitInterval='1000'").arg(operation));
        h.setInput({integerColumn("id"), textColumn("name")}, rows(2500));
        const RunResult r = h.run(w.get());
        EXPECT_EQ(r.rows.size(), 2500);
        EXPECT_EQ(me().sql("SELECT count(*) FROM grouped"), "2500");
        EXPECT_FALSE(r.hasWarning) << logOf(r);
        EXPECT_TRUE(r.logTexts(2).isEmpty()) << logOf(r);
    }
}
