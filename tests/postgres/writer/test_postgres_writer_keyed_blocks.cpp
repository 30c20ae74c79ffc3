// Keyed updates and deletes in blocks (operations 4 and 8): one statement a
// block, yet every row's status and the table come out as with one
// statement a row (block size 1): repeated keys, missing keys, NULL keys,
// values the server refuses, texts that need quoting in an array.
#include "postgres/test_postgres_writer_server.h"

#include <gtest/gtest.h>

using namespace harness;

namespace {

const pgwtest::Role& me() { return pgwtest::role("pgw_keyed"); }

std::string logOf(const RunResult& r)
{
    QString all;
    for (const LogLine& l : r.log)
        all += QString::number(l.level) + ": " + l.text + "\n";
    return all.toStdString();
}

const QVector<Column> kInput = {textColumn("k"), textColumn("name"), numberColumn("amount")};

// Keys 1 to 40 in the table; the input repeats, misses and breaks keys.
QVector<Row> input()
{
    QVector<Row> rows;
    const QStringList odd = {"a \"quoted\" one", "back\\slash", "{braces}, and commas", "NULL", "", "Grüße 😀",
                             "two\nlines", "'apostrophe'"};
    for (int i = 0; i < 90; ++i) {
        Value key;
        switch (i % 9) {
        case 3:
            key = text(QString::number(100 + i)); // no such key
            break;
        case 5:
            key = null();
            break;
        case 7:
            key = text(QString::number(i % 13 + 1)); // a key again
            break;
        default:
            key = text(QString::number(i % 40 + 1));
        }
        if (i == 44)
            key = text("not a number");
        rows.append({key, text(odd[i % odd.size()] + QString(" %1").arg(i)), i == 60 ? number(1e300) : number(i * 0.5)});
    }
    return rows;
}

struct Outcome {
    QStringList statuses;
    QString table;
    RunResult run;
};

Outcome write(int operation, int block, const QString& more = QString())
{
    me().sql("DROP TABLE IF EXISTS keyed; CREATE TABLE keyed (k int PRIMARY KEY, name text, amount numeric(6,1)); "
             "INSERT INTO keyed SELECT g, 'old ' || g, g FROM generate_series(1, 40) g");
    ActionHarness h;
    auto w = pgwtest::makeWriter(
        me(), &h.params, QString("table='keyed' operation='%1' rowSetBufferSize='%2' %3").arg(operation).arg(block).arg(more),
        {"k"});
    h.setInput(kInput, input());
    Outcome out;
    out.run = h.run(w.get());
    out.statuses = pgwtest::statuses(out.run);
    out.table = me().sql("SELECT k, name, amount FROM keyed ORDER BY k");
    return out;
}

} // namespace

TEST(WriterKeyedBlocks, BlocksDoWhatOneStatementARowDoes)
{
    REQUIRE_PG_SERVER();
    for (int operation : {4, 8}) {
        const Outcome single = write(operation, 1);
        ASSERT_FALSE(single.run.hasError) << logOf(single.run);
        EXPECT_TRUE(single.statuses.contains("NOT_FOUND"));
        EXPECT_TRUE(single.statuses.contains("ERROR"));
        EXPECT_TRUE(single.statuses.contains("OK"));
        for (int block : {2, 7, 50, 1000}) {
            SCOPED_TRACE(QString("operation %1, block %2").arg(operation).arg(block).toStdString());
            const Outcome blocks = write(operation, block);
            EXPECT_FALSE(blocks.run.hasError) << logOf(blocks.run);
            EXPECT_EQ(blocks.statuses, single.statuses);
            EXPECT_EQ(blocks.table, single.table);
            // The refused rows are named as one statement a row names them.
            EXPECT_EQ(blocks.run.logTexts(2).size(), single.run.logTexts(2).size()) << logOf(blocks.run);
        }
    }
}

TEST(WriterKeyedBlocks, InsideTransactions)
{
    REQUIRE_PG_SERVER();
    for (int operation : {4, 8}) {
        SCOPED_TRACE(operation);
        const Outcome single = write(operation, 1);
        const Outcome grouped = write(operation, 7, "commitInterval='21'");
        EXPECT_FALSE(grouped.run.hasError) << logOf(grouped.run);
        EXPECT_EQ(grouped.run.rows.size(), 90);
        EXPECT_EQ(grouped.table, single.table);
    }
}

TEST(WriterKeyedBlocks, ErrorModeZeroEndsAtTheRefusedBlock)
{
    REQUIRE_PG_SERVER();
    const Outcome r = write(4, 10, "errorMode='0'");
    EXPECT_TRUE(r.run.hasError);
    EXPECT_EQ(r.run.runStatus, GlobalParameters::Failed);
    ASSERT_EQ(r.run.logTexts(1).size(), 1) << logOf(r.run);
    EXPECT_TRUE(r.run.logTexts(1)[0].contains("invalid input syntax for type integer: \"not a number\""))
        << logOf(r.run);
    // The blocks before the refused one (rows 0 to 39) are written and keep
    // their statuses; the rows of the refused block follow as "ERROR".
    ASSERT_EQ(r.statuses.size(), 50);
    EXPECT_FALSE(r.statuses.mid(0, 40).contains("ERROR"));
    for (int i = 40; i < 50; ++i)
        EXPECT_EQ(r.statuses[i], "ERROR") << i;
}
