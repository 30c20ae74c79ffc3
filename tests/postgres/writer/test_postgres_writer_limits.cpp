// The writer at its limits: block sizes far beyond the input, prepared blocks
// that would need more parameters than a statement takes, COPY blocks larger
// than one piece of data, and the warnings about rows the server refused.
#include "postgres/test_postgres_writer_server.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace harness;
using pgwtest::ServerLog;

namespace {

const pgwtest::Role& me() { return pgwtest::role("pgw_limits"); }

long peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

class WriterLimits : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_PG_SERVER(); }

    ActionHarness h;
};

QVector<Row> rows(int n, int columns)
{
    QVector<Row> r;
    for (int i = 0; i < n; ++i) {
        Row row;
        for (int c = 0; c < columns; ++c)
            row.append(integer(uint32_t(i * columns + c)));
        r.append(row);
    }
    return r;
}

QVector<Column> columnsNamed(int n)
{
    QVector<Column> c;
    for (int i = 0; i < n; ++i)
        c.append(integerColumn(QString("c%1").arg(i)));
    return c;
}

QString tableOf(int n)
{
    QStringList c;
    for (int i = 0; i < n; ++i)
        c.append(QString("c%1 int").arg(i));
    return "DROP TABLE IF EXISTS w; CREATE TABLE w (" + c.join(", ") + ")";
}

} // namespace

TEST_F(WriterLimits, BlockSizeFarBeyondTheInput)
{
    // Memory follows the rows that came, not the block size asked for.
    const long before = peakMegabytes();
    for (int operation : {0, 2, 3, 8}) {
        SCOPED_TRACE(operation);
        // A delete block is one statement whose conditions the server tries
        // on every row: fewer rows keep it quick.
        const int n = operation == 8 ? 2000 : 20000;
        me().sql(tableOf(4));
        if (operation == 8)
            me().sql(QString("INSERT INTO w SELECT g * 4, g * 4 + 1, g * 4 + 2, g * 4 + 3 FROM generate_series(0, %1) g")
                         .arg(n - 1));
        auto w = pgwtest::makeWriter(me(), &h.params,
                                     QString("table='w' operation='%1' rowSetBufferSize='2147483647'").arg(operation),
                                     {"c0"});
        h.setInput(columnsNamed(4), rows(n, 4));
        const RunResult r = h.run(w.get());
        EXPECT_FALSE(r.hasError) << r.logTexts(1).join("|").toStdString();
        EXPECT_TRUE(r.trap.isEmpty()) << r.trap.toStdString();
        EXPECT_EQ(pgwtest::statuses(r).count("OK"), n);
        EXPECT_EQ(me().sql("SELECT count(*) FROM w"), operation == 8 ? "0" : QString::number(n));
    }
    EXPECT_LT(peakMegabytes() - before, 600);
}

TEST_F(WriterLimits, PreparedBlocksWithinTheParameterLimit)
{
    struct Case {
        int columns;
        int block;
        int rows;
        QVector<int> groups; // rows of each INSERT the server ran
    };
    for (const Case& c : {Case{4, 16384, 20000, {16383, 3617}}, Case{1600, 100, 100, {40, 40, 20}}}) {
        SCOPED_TRACE(c.columns);
        me().sql(tableOf(c.columns));
        auto w = pgwtest::makeWriter(me(), &h.params, QString("table='w' operation='2' rowSetBufferSize='%1'").arg(c.block));
        h.setInput(columnsNamed(c.columns), rows(c.rows, c.columns));
        ServerLog log;
        const RunResult r = h.run(w.get());
        EXPECT_FALSE(r.hasError) << r.logTexts(1).join("|").left(2000).toStdString();
        EXPECT_EQ(pgwtest::statuses(r).count("OK"), c.rows);
        EXPECT_TRUE(r.logContains(QString("Block size lowered from %1 to %2 rows: a statement takes at most 65535 "
                                          "parameters (%3 a row).")
                                      .arg(c.block)
                                      .arg(c.groups[0])
                                      .arg(c.columns)));
        EXPECT_EQ(me().sql("SELECT count(*) FROM w"), QString::number(c.rows));
        EXPECT_EQ(me().sql(QString("SELECT max(c%1) FROM w").arg(c.columns - 1)),
                  QString::number(c.rows * c.columns - 1));
        QVector<int> groups;
        for (const QString& s : log.statements())
            if (s.startsWith("INSERT"))
                groups.append(s.count("),(") + 1);
        EXPECT_EQ(groups, c.groups);
    }
}

TEST_F(WriterLimits, CopyBlockLargerThanOnePiece)
{
    // About 70 MiB of COPY data in one block goes in two pieces.
    me().sql("DROP TABLE IF EXISTS big; CREATE TABLE big (id int, t text)");
    const QString filler(1000, QChar('x'));
    QVector<Row> input;
    for (int i = 0; i < 70000; ++i)
        input.append({integer(uint32_t(i)), text(filler)});
    auto w = pgwtest::makeWriter(me(), &h.params, "table='big' operation='0' rowSetBufferSize='100000'");
    h.setInput({integerColumn("id"), textColumn("t")}, input);
    input.clear();
    const RunResult r = h.run(w.get());
    EXPECT_FALSE(r.hasError) << r.logTexts(1).join("|").toStdString();
    EXPECT_EQ(pgwtest::statuses(r).count("OK"), 70000);
    EXPECT_EQ(me().sql("SELECT count(*), sum(length(t)), sum(id) FROM big"), "70000|70000000|2449965000");
}

TEST_F(WriterLimits, RefusedRowsAreExplained)
{
    // Every row refused, in every family: a warning with the server's reason
    // for each failed statement, at most 50, then one notice.
    me().sql("DROP TABLE IF EXISTS typed; CREATE TABLE typed (id int, name int)");
    QVector<Row> input;
    for (int i = 1; i <= 120; ++i)
        input.append({integer(uint32_t(i)), text("abc")});
    for (int operation : {0, 2, 3}) {
        for (int block : {1, 10}) {
            SCOPED_TRACE(QString("operation %1 block %2").arg(operation).arg(block).toStdString());
            auto w = pgwtest::makeWriter(
                me(), &h.params, QString("table='typed' operation='%1' rowSetBufferSize='%2'").arg(operation).arg(block));
            h.setInput({integerColumn("id"), textColumn("name")}, input);
            const RunResult r = h.run(w.get());
            EXPECT_FALSE(r.hasError);
            EXPECT_TRUE(r.hasWarning);
            EXPECT_EQ(pgwtest::statuses(r).count("ERROR"), 120);
            const QStringList warnings = r.logTexts(2);
            ASSERT_FALSE(warnings.isEmpty());
            EXPECT_LE(warnings.size(), 51);
            for (int i = 0; i + 1 < warnings.size() && i < 50; ++i)
                EXPECT_TRUE(warnings[i].startsWith("Warning: row") && warnings[i].contains("invalid input syntax for type integer"))
                    << warnings[i].toStdString();
            EXPECT_TRUE(warnings[0].startsWith("Warning: row 0 was not written: ")) << warnings[0].toStdString();
            if (warnings.size() == 51) {
                EXPECT_EQ(warnings[50], "More rows that were not written are not reported.\n");
            }
            EXPECT_EQ(me().sql("SELECT count(*) FROM typed"), "0");
        }
    }
}
