// With errorMode 1 a block the server refuses costs only its bad rows: the
// good rows of the block are written, each bad row is named in the log, in
// auto-commit and inside transactions, and a block of only bad rows ends
// after a few statements per row.
#include "postgres/test_postgres_writer_server.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace harness;
using pgwtest::ServerLog;

namespace {

const pgwtest::Role& me() { return pgwtest::role("pgw_bad_rows"); }

const QVector<Column> kColumns = {integerColumn("id"), textColumn("name"), textColumn("qty")};

// How row i of 1000 is bad: a key that is in the table already, a value that
// is no integer, or a NULL where the table wants a value.
enum class Bad { No, Duplicate, NotANumber, Null };

struct Input {
    QVector<Row> rows;
    QVector<Bad> bad;
    QStringList before; // ids in the table before the run
};

Input input(const QSet<int>& badRows, bool duplicates)
{
    Input in;
    int k = 0;
    for (int i = 0; i < 1000; ++i) {
        Bad b = Bad::No;
        if (badRows.contains(i)) {
            const int kinds = duplicates ? 3 : 2;
            b = static_cast<Bad>(1 + (duplicates ? 0 : 1) + k++ % kinds);
        }
        const uint32_t id = uint32_t(i + 1);
        if (b == Bad::Duplicate)
            in.before.append(QString::number(id));
        in.rows.append({integer(id), b == Bad::Null ? null() : text(QString("n%1").arg(id)),
                        text(b == Bad::NotANumber ? "x" : QString::number(i))});
        in.bad.append(b);
    }
    return in;
}

QSet<int> badSet(int count)
{
    switch (count) {
    case 0:
        return {};
    case 1:
        return {500};
    case 3:
        return {0, 499, 999};
    default: {
        QSet<int> all;
        for (int i = 0; i < 1000; ++i)
            all.insert(i);
        return all;
    }
    }
}

} // namespace

TEST(WriterBadRows, OnlyTheBadRowsOfABlockAreLost)
{
    REQUIRE_PG_SERVER();
    for (int operation : {0, 2, 3, 7}) {
        for (int commitInterval : {0, 2500}) {
            for (int badCount : {0, 1, 3, 1000}) {
                SCOPED_TRACE(QString("operation %1, commitInterval %2, %3 bad rows")
                                 .arg(operation)
                                 .arg(commitInterval)
                                 .arg(badCount)
                                 .toStdString());
                // An upsert updates a key that is there already: no duplicates.
                const Input in = input(badSet(badCount), operation != 7);
                me().sql("DROP TABLE IF EXISTS bad; CREATE TABLE bad (id int PRIMARY KEY, name text NOT NULL, qty int)");
                if (!in.before.isEmpty())
                    me().sql("INSERT INTO bad SELECT id, 'old', -1 FROM unnest('{" + in.before.join(",")
                             + "}'::int[]) id");
                ActionHarness h;
                auto w = pgwtest::makeWriter(me(), &h.params,
                                             QString("table='bad' operation='%1' rowSetBufferSize='1000' "
                                                     "commitInterval='%2'")
                                                 .arg(operation)
                                                 .arg(commitInterval),
                                             {"id"});
                h.setInput(kColumns, in.rows);
                ServerLog log;
                const RunResult r = h.run(w.get());
                const QStringList statements = log.statements();
                EXPECT_FALSE(r.hasError) << r.logTexts(1).join("|").toStdString();
                EXPECT_TRUE(r.trap.isEmpty()) << r.trap.toStdString();

                // All rows pass on, in input order; in auto-commit with their status.
                ASSERT_EQ(r.rows.size(), 1000);
                QStringList expectedStatus, good;
                for (int i = 0; i < 1000; ++i) {
                    EXPECT_EQ(r.rows[i][0].integer, uint32_t(i + 1)) << i;
                    expectedStatus.append(in.bad[i] == Bad::No ? "OK" : "ERROR");
                    if (in.bad[i] == Bad::No)
                        good.append(QString("%1:n%1").arg(i + 1));
                    else if (in.bad[i] == Bad::Duplicate)
                        good.append(QString("%1:old").arg(i + 1));
                }
                if (commitInterval == 0)
                    EXPECT_EQ(pgwtest::statuses(r), expectedStatus);
                else
                    EXPECT_EQ(r.columnNames, (QStringList{"id", "name", "qty"}));
                EXPECT_EQ(me().sql("SELECT coalesce(string_agg(id || ':' || name, ',' ORDER BY id), '') FROM bad"),
                          good.join(","));

                // Each bad row is named, with the server's reason, at most 50.
                const QStringList warnings = r.logTexts(2);
                EXPECT_EQ(warnings.size(), badCount > 50 ? 51 : badCount) << warnings.join("|").toStdString();
                int w0 = 0;
                for (int i = 0; i < 1000 && w0 < std::min(int(warnings.size()), 50); ++i) {
                    if (in.bad[i] == Bad::No)
                        continue;
                    const QString& line = warnings[w0++];
                    EXPECT_TRUE(line.startsWith(QString("Warning: row %1 was not written: ").arg(i))) << line.toStdString();
                    const char* reason = in.bad[i] == Bad::Duplicate    ? "duplicate key value"
                                         : in.bad[i] == Bad::NotANumber ? "invalid input syntax for type integer"
                                                                        : "null value in column \"name\"";
                    EXPECT_TRUE(line.contains(reason)) << line.toStdString();
                }

                // Clean runs send what they always sent; refused blocks a few
                // statements per row, however many rows are bad.
                const int base = (operation == 0 ? 2 : 3) + (commitInterval ? 2 : 0);
                if (badCount == 0)
                    EXPECT_EQ(statements.size(), base) << statements.join("\n").left(3000).toStdString();
                else
                    EXPECT_LE(statements.size(), base + 4 * 1000);
            }
        }
    }
}

TEST(WriterBadRows, BadRowsAcrossBlocksAndCommits)
{
    // Several blocks, transactions ending between them, bad rows at the edges
    // of blocks: the COPY pipeline runs a refused block again while the next
    // one is already read.
    REQUIRE_PG_SERVER();
    const QSet<int> badRows = {0, 499, 500, 1234, 2499};
    for (int operation : {0, 2, 3}) {
        for (int commitInterval : {0, 1000}) {
            SCOPED_TRACE(QString("operation %1, commitInterval %2").arg(operation).arg(commitInterval).toStdString());
            me().sql("DROP TABLE IF EXISTS bad; CREATE TABLE bad (id int PRIMARY KEY, name text NOT NULL, qty int)");
            QVector<Row> rows;
            QStringList good;
            for (int i = 0; i < 2500; ++i) {
                const bool isBad = badRows.contains(i);
                rows.append({integer(uint32_t(i + 1)), isBad ? null() : text("n"), text(QString::number(i))});
                if (!isBad)
                    good.append(QString::number(i + 1));
            }
            ActionHarness h;
            auto w = pgwtest::makeWriter(me(), &h.params,
                                         QString("table='bad' operation='%1' rowSetBufferSize='500' commitInterval='%2'")
                                             .arg(operation)
                                             .arg(commitInterval));
            h.setInput(kColumns, rows);
            const RunResult r = h.run(w.get());
            EXPECT_FALSE(r.hasError) << r.logTexts(1).join("|").toStdString();
            EXPECT_TRUE(r.trap.isEmpty()) << r.trap.toStdString();
            ASSERT_EQ(r.rows.size(), 2500);
            for (int i = 0; i < 2500; ++i) {
                ASSERT_EQ(r.rows[i][0].integer, uint32_t(i + 1));
                if (commitInterval == 0)
                    ASSERT_EQ(r.rows[i][3].text, badRows.contains(i) ? "ERROR" : "OK") << i;
            }
            EXPECT_EQ(me().sql("SELECT string_agg(id::text, ',' ORDER BY id) FROM bad"), good.join(","));
            QStringList named;
            for (const QString& line : r.logTexts(2))
                named.append(line.section(' ', 2, 2));
            EXPECT_EQ(named, (QStringList{"0", "499", "500", "1234", "2499"}));
        }
    }
}
