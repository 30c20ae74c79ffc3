// Blocks, the COPY pipeline and transactions of upsertPostgre against the
// test server.
#include "postgres/test_postgres_writer_server.h"

#include <gtest/gtest.h>

using namespace harness;
using pgwtest::ServerLog;

namespace {

// Each test feeds generated rows to a writer on table b and compares up to three views of the run:
// the rows passed on, the statements the server logged, and what a separate session finds in the
// table. That session sees committed rows only, so calling count() from the afterCall hook shows
// at which call a block was committed. The statements of count() are logged under the same role as
// the writer's, so a test that checks the whole log must read it before counting.
const pgwtest::Role& me() { return pgwtest::role("pgw_blocks"); }

const QVector<Column> kColumns = {integerColumn("id"), textColumn("name"), numberColumn("x")};

// Ids run from "from" to from + n - 1. Quarters are exact in binary, so x can be compared for
// equality after the run.
QVector<Row> rows(int n, int from = 1)
{
    QVector<Row> r;
    for (int i = from; i < from + n; ++i)
        r.append({integer(uint32_t(i)), text(QString("n%1").arg(i)), number(i / 4.0)});
    return r;
}

// The table is made anew for each test. The harness is a member while writers are locals of the
// test body, so the parameters a writer points to outlive it.
class WriterBlocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PG_SERVER();
        me().sql("DROP TABLE IF EXISTS b; CREATE TABLE b (id int PRIMARY KEY, name text, x float8)");
    }

    std::unique_ptr<PostgresWriter> writer(const QString& attributes, const QStringList& keys = {})
    {
        return pgwtest::makeWriter(me(), &h.params, "table='b' " + attributes, keys);
    }

    QString count() { return me().sql("SELECT count(*) FROM b"); }

    ActionHarness h;
};

} // namespace

TEST_F(WriterBlocks, CopyPipelineOrderOfEmission)
{
    auto w = writer("operation='0' rowSetBufferSize='2'");
    h.setInput(kColumns, rows(3));
    // Rows passed on after each call, and what the table holds then.
    QVector<int> emitted;
    QStringList seen;
    RunOptions options;
    options.afterCall = [&](const RunResult& r) {
        emitted.append(r.rows.size());
        seen.append(count());
    };
    RunResult r = h.run(w.get(), options);
    EXPECT_FALSE(r.hasError) << r.logTexts(1).join("|").toStdString();
    EXPECT_EQ(r.calls, 4);
    // Call 1 only sends rows 1 and 2. Call 2 reads row 3 and passes on row 1, call 3 passes on row
    // 2 without changing the table, and call 4 passes on row 3 once its short block is stored.
    EXPECT_EQ(emitted, (QVector<int>{0, 1, 2, 3}));
    // Block 1 is committed once its COPY is closed in the second call.
    EXPECT_EQ(seen, (QStringList{"0", "2", "2", "3"}));
    EXPECT_EQ(pgwtest::statuses(r), (QStringList{"OK", "OK", "OK"}));
    ASSERT_EQ(r.rows.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(r.rows[i], rows(3)[i] + Row{text("OK")});
}

TEST_F(WriterBlocks, CopyBlocksCarryTheirOwnStatus)
{
    // Rows with odd ids are dropped by a trigger: a block of only those gives a
    // COPY that reports 0 rows.
    me().sql("CREATE FUNCTION b_drop_odd() RETURNS trigger LANGUAGE plpgsql AS "
             "$$ BEGIN IF NEW.id % 2 = 1 THEN RETURN NULL; END IF; RETURN NEW; END $$;"
             "CREATE TRIGGER b_drop BEFORE INSERT ON b FOR EACH ROW EXECUTE FUNCTION b_drop_odd()");
    // The blocks are ids {1, 3}, {2, 5} and {7}. A COPY reports just a row count, so the status
    // belongs to the block: row 5 is dropped by the trigger but shares the "OK" of row 2, and the
    // table ends with one row.
    QVector<Row> input = {rows(1, 1)[0], rows(1, 3)[0], rows(1, 2)[0], rows(1, 5)[0], rows(1, 7)[0]};
    auto w = writer("operation='0' rowSetBufferSize='2'");
    h.setInput(kColumns, input);
    RunResult r = h.run(w.get());
    EXPECT_EQ(pgwtest::statuses(r), (QStringList{"NOT_FOUND", "NOT_FOUND", "OK", "OK", "NOT_FOUND"}));
    EXPECT_EQ(count(), "1");
    // Dropping table b in SetUp would take the trigger along but leave the function, and a plain
    // CREATE FUNCTION fails if it exists. The trigger goes first because it depends on the
    // function.
    me().sql("DROP TRIGGER b_drop ON b; DROP FUNCTION b_drop_odd()");
}

TEST_F(WriterBlocks, CopyBlockBoundaries)
{
    // Input ending on a block boundary, inside a block, and a single row.
    for (int n : {1, 2, 4, 5, 7}) {
        SCOPED_TRACE(n);
        // SetUp runs once per test, not per loop pass; without this the ids would collide with the
        // primary key.
        me().sql("TRUNCATE b");
        auto w = writer("operation='0' rowSetBufferSize='2'");
        h.setInput(kColumns, rows(n));
        RunResult r = h.run(w.get());
        EXPECT_FALSE(r.hasError);
        EXPECT_TRUE(r.trap.isEmpty()) << r.trap.toStdString();
        ASSERT_EQ(r.rows.size(), n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(r.rows[i], rows(n)[i] + Row{text("OK")});
        EXPECT_EQ(count(), QString::number(n));
    }
}

TEST_F(WriterBlocks, PreparedBlocksOfHundredOver250Rows)
{
    // The constructor marks the log's present end, so this must come before the run and after any
    // setup SQL.
    ServerLog log;
    auto w = writer("operation='2' rowSetBufferSize='100'");
    h.setInput(kColumns, rows(250));
    RunResult r = h.run(w.get());
    EXPECT_FALSE(r.hasError) << r.logTexts(1).join("|").toStdString();
    EXPECT_TRUE(r.trap.isEmpty()) << r.trap.toStdString();
    QVector<int> groups;
    // Rows of a multi-row INSERT are separated by "),(", so 100 rows show 99 separators, hence the
    // + 1.
    for (const QString& s : log.statements())
        if (s.startsWith("INSERT"))
            groups.append(s.count("),(") + 1);
    EXPECT_EQ(groups, (QVector<int>{100, 100, 50}));
    EXPECT_EQ(count(), "250");
    // The ids add up to 250 * 251 / 2 and x is a quarter of each, which gives 7843.75. That just
    // fits the six significant digits QString::number prints by default.
    EXPECT_EQ(me().sql("SELECT sum(x) FROM b"), QString::number(250 * 251 / 8.0));
    ASSERT_EQ(r.rows.size(), 250);
    EXPECT_EQ(r.rows[249], rows(250)[249] + Row{text("OK")});
    EXPECT_EQ(pgwtest::statuses(r).count("OK"), 250);
}

TEST_F(WriterBlocks, CommitEveryThousandSingleRows)
{
    ServerLog log;
    auto w = writer("operation='2' commitInterval='1000'");
    h.setInput(kColumns, rows(2500));
    RunResult r = h.run(w.get());
    EXPECT_FALSE(r.hasError) << r.logTexts(1).join("|").toStdString();
    EXPECT_EQ(r.rows.size(), 2500);
    // The statements in order, inserts counted.
    QStringList shape;
    int inserts = 0;
    for (const QString& s : log.statements()) {
        if (s.startsWith("INSERT")) {
            ++inserts;
            continue;
        }
        // Any other statement closes the current group of inserts, so its count lands in the list
        // ahead of that statement.
        if (inserts)
            shape.append(QString::number(inserts));
        inserts = 0;
        shape.append(s.left(6));
    }
    // Inserts with no statement after them would otherwise vanish from the list; here they make
    // the comparison fail.
    if (inserts)
        shape.append(QString::number(inserts));
    // The 2500 rows split into 1000, 1000 and 500, and the end of input commits the short last
    // group.
    EXPECT_EQ(shape, (QStringList{"set cl", "SELECT", "BEGIN;", "1000", "COMMIT", "BEGIN;", "1000", "COMMIT", "BEGIN;", "500",
                                  "COMMIT"}));
    EXPECT_EQ(count(), "2500");
}

TEST_F(WriterBlocks, CopyTransactionsAreSeenOnlyWhenCommitted)
{
    auto w = writer("operation='0' rowSetBufferSize='5' commitInterval='10'");
    h.setInput(kColumns, rows(30));
    QVector<QPair<int, int>> seen; // rows passed on, rows a second connection sees
    RunOptions options;
    options.afterCall = [&](const RunResult& r) { seen.append({r.rows.size(), count().toInt()}); };
    RunResult r = h.run(w.get(), options);
    EXPECT_FALSE(r.hasError) << r.logTexts(1).join("|").toStdString();
    ASSERT_FALSE(seen.isEmpty());
    // After the first call five rows sit in an open COPY of an open transaction.
    EXPECT_EQ(seen.first(), qMakePair(0, 0));
    for (const auto& s : seen) {
        // Two blocks of five make one transaction, so another session may only see multiples of
        // ten.
        EXPECT_EQ(s.second % 10, 0) << s.first << " " << s.second;
        // Rows may be passed on before their transaction commits, but full groups of ten must be
        // visible: with 17 passed on, at least 10 are seen.
        EXPECT_GE(s.second, s.first / 10 * 10) << s.first << " " << s.second;
    }
    EXPECT_EQ(seen.last(), qMakePair(30, 30));
    // With a commitInterval no status column is added.
    EXPECT_EQ(r.columnNames, (QStringList{"id", "name", "x"}));
}

TEST_F(WriterBlocks, RowTestInTheMiddleOfABlock)
{
    // Only rows whose name is "keep" are written; the others pass at once.
    QVector<Row> input;
    for (int i = 1; i <= 7; ++i)
        input.append({integer(uint32_t(i)), text(i == 1 || i == 4 || i == 5 ? "skip" : "keep"), number(i)});
    for (int operation : {0, 2, 3}) {
        SCOPED_TRACE(operation);
        me().sql("TRUNCATE b");
        // Left-out rows do not fill a block: 2 and 3 still wait for 6 when 4 and 5 arrive, and 7
        // forms the short last block.
        auto w = writer(QString("operation='%1' rowSetBufferSize='3' writeAllRows='0' testCol='name' testValue='keep'")
                            .arg(operation));
        h.setInput(kColumns, input);
        RunResult r = h.run(w.get());
        EXPECT_FALSE(r.hasError) << r.logTexts(1).join("|").toStdString();
        EXPECT_TRUE(r.trap.isEmpty()) << r.trap.toStdString();
        QStringList order;
        for (const Row& row : r.rows)
            order.append(QString("%1:%2").arg(row[0].integer).arg(row[3].text));
        // Left-out rows go ahead of the pending block.
        EXPECT_EQ(order.join(" "), "1:SKIPPED 4:SKIPPED 5:SKIPPED 2:OK 3:OK 6:OK 7:OK");
        EXPECT_EQ(me().sql("SELECT string_agg(id::text, ',' ORDER BY id) FROM b"), "2,3,6,7");
    }
}

TEST_F(WriterBlocks, StopRequestEndsTheRun)
{
    auto w = writer("operation='0' rowSetBufferSize='1000'");
    h.setInput(kColumns, rows(20000));
    RunOptions options;
    // 1500 lies halfway through the second block of 1000.
    options.stopAfterRows = 1500;
    RunResult r = h.run(w.get(), options);
    EXPECT_LT(r.rows.size(), 20000);
    EXPECT_TRUE(r.trap.isEmpty()) << r.trap.toStdString();
    for (const QString& s : pgwtest::statuses(r))
        ASSERT_EQ(s, "OK");
    // The table may hold more than was passed on, since a block is stored before its first row
    // goes out.
    EXPECT_GE(count().toInt(), r.rows.size());
}
