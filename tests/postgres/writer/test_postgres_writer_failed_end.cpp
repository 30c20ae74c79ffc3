// A run that fails (errorMode 0, one row refused) still passes on every row
// it holds, in input order: the committed blocks' rows with their statuses,
// the failed block's rows and rows read beyond it as "ERROR"; the table holds
// exactly the rows passed on as "OK", and the run is failed.
#include "postgres/test_postgres_writer_server.h"

#include <gtest/gtest.h>

using namespace harness;

namespace {

const pgwtest::Role& me() { return pgwtest::role("pgw_failed_end"); }

const QVector<Column> kColumns = {integerColumn("id"), textColumn("name")};

// Ids 1 to 7; the row with id 4 holds a name the table refuses (a delete is
// refused by a row that refers to id 4).
QVector<Row> input()
{
    QVector<Row> rows;
    for (int id = 1; id <= 7; ++id)
        rows.append({integer(uint32_t(id)), text(id == 4 ? "bad" : QString("n%1").arg(id))});
    return rows;
}

} // namespace

TEST(WriterFailedEnd, HeldRowsArePassedOnAfterAFailure)
{
    REQUIRE_PG_SERVER();
    enum Kind { Insert, Update, Delete };
    struct Case {
        int operation;
        int block;
        Kind kind;   // updates and deletes find ids 1 to 7 in the table
        int rowsOut; // rows passed on: the COPY pipeline has read row 7 already
        int okRows;  // the first rows, "OK"; all later ones "ERROR"
    };
    const QVector<Case> cases = {
        {0, 3, Insert, 7, 3}, {1, 3, Insert, 7, 3}, {2, 3, Insert, 6, 3}, {3, 3, Insert, 6, 3},
        {6, 3, Insert, 6, 3}, {7, 3, Insert, 6, 3}, {4, 3, Update, 6, 3}, {5, 3, Update, 6, 3},
        {8, 3, Delete, 6, 3}, {9, 3, Delete, 6, 3},
        // Single rows commit each: the refused row is the last one.
        {2, 1, Insert, 4, 3}, {3, 1, Insert, 4, 3}, {4, 1, Update, 4, 3}, {8, 1, Delete, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("operation %1, block %2").arg(c.operation).arg(c.block).toStdString());
        me().sql("DROP TABLE IF EXISTS f832_refs, f832; "
                 "CREATE TABLE f832 (id int PRIMARY KEY, name text CHECK (name <> 'bad')); "
                 "CREATE TABLE f832_refs (id int REFERENCES f832)");
        if (c.kind != Insert)
            me().sql("INSERT INTO f832 SELECT g, 'old' FROM generate_series(1, 7) g; INSERT INTO f832_refs VALUES (4)");
        ActionHarness h;
        auto w = pgwtest::makeWriter(me(), &h.params,
                                     QString("table='f832' errorMode='0' operation='%1' rowSetBufferSize='%2'")
                                         .arg(c.operation)
                                         .arg(c.block),
                                     {"id"}, {});
        h.setInput(kColumns, input());
        const RunResult r = h.run(w.get());
        EXPECT_TRUE(r.hasError);
        EXPECT_EQ(r.runStatus, GlobalParameters::Failed);
        EXPECT_EQ(r.logTexts(1).size(), 1) << r.logTexts(1).join("|").toStdString();
        QStringList expected;
        for (int i = 0; i < c.rowsOut; ++i)
            expected.append(i < c.okRows ? "OK" : "ERROR");
        EXPECT_EQ(pgwtest::statuses(r), expected);
        QStringList ids, okIds;
        for (const Row& row : r.rows) {
            ids.append(QString::number(row[0].integer));
            if (row[2].text == "OK")
                okIds.append(QString::number(row[0].integer));
        }
        EXPECT_EQ(ids, QString("1,2,3,4,5,6,7").split(',').mid(0, c.rowsOut));
        // The table holds exactly the rows passed on as "OK".
        const QString stored
            = c.kind == Insert ? "SELECT string_agg(id::text, ',' ORDER BY id) FROM f832"
            : c.kind == Update ? "SELECT string_agg(id::text, ',' ORDER BY id) FROM f832 WHERE name <> 'old'"
                               : "SELECT string_agg(g::text, ',' ORDER BY g) FROM generate_series(1, 7) g "
                                 "WHERE g NOT IN (SELECT id FROM f832)";
        EXPECT_EQ(me().sql(stored), okIds.join(","));
    }
    me().sql("DROP TABLE IF EXISTS f832_refs, f832");
}
