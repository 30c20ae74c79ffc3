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

// How the fourth row is refused.
enum class Refusal {
    Check,     // errorMode 0: its name breaks a check (a delete: a row refers to its id)
    Duplicate, // errorMode 0: its id is the first row's (ids 1, 2, 3, 1, 5, 6, 7)
    Hopeless,  // errorMode 1: a trigger refuses it for want of a privilege, which ends the run
};

QStringList ids(Refusal refusal)
{
    return QString(refusal == Refusal::Duplicate ? "1,2,3,1,5,6,7" : "1,2,3,4,5,6,7").split(',');
}

QVector<Row> input(Refusal refusal)
{
    QVector<Row> rows;
    for (const QString& id : ids(refusal))
        rows.append({integer(id.toUInt()), text(rows.size() == 3 && refusal != Refusal::Duplicate ? "bad" : "n" + id)});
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
        Refusal refusal = Refusal::Check;
    };
    const QVector<Case> cases = {
        {0, 3, Insert, 7, 3}, {1, 3, Insert, 7, 3}, {2, 3, Insert, 6, 3}, {3, 3, Insert, 6, 3},
        {6, 3, Insert, 6, 3}, {7, 3, Insert, 6, 3}, {4, 3, Update, 6, 3}, {5, 3, Update, 6, 3},
        {8, 3, Delete, 6, 3}, {9, 3, Delete, 6, 3},
        // Single rows commit each: the refused row is the last one.
        {2, 1, Insert, 4, 3}, {3, 1, Insert, 4, 3}, {4, 1, Update, 4, 3}, {8, 1, Delete, 4, 3},
        {0, 3, Insert, 7, 3, Refusal::Duplicate}, {1, 3, Insert, 7, 3, Refusal::Duplicate},
        {2, 3, Insert, 6, 3, Refusal::Duplicate}, {3, 3, Insert, 6, 3, Refusal::Duplicate},
        // With errorMode 1 a refusal no smaller block cures ends the run the same way.
        {0, 3, Insert, 7, 3, Refusal::Hopeless}, {1, 3, Insert, 7, 3, Refusal::Hopeless},
        {2, 3, Insert, 6, 3, Refusal::Hopeless}, {3, 3, Insert, 6, 3, Refusal::Hopeless},
        {4, 3, Update, 6, 3, Refusal::Hopeless}, {3, 1, Insert, 4, 3, Refusal::Hopeless},
    };
    me().sql("CREATE OR REPLACE FUNCTION f832_refuse() RETURNS trigger LANGUAGE plpgsql AS "
             "$$BEGIN IF NEW.name = 'bad' THEN RAISE EXCEPTION 'no' USING ERRCODE = '42501'; END IF; "
             "RETURN NEW; END$$");
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("operation %1, block %2, refusal %3")
                         .arg(c.operation)
                         .arg(c.block)
                         .arg(int(c.refusal))
                         .toStdString());
        const bool hopeless = c.refusal == Refusal::Hopeless;
        me().sql(QString("DROP TABLE IF EXISTS f832_refs, f832; "
                         "CREATE TABLE f832 (id int PRIMARY KEY, name text %1); "
                         "CREATE TABLE f832_refs (id int REFERENCES f832)")
                     .arg(hopeless ? "" : "CHECK (name <> 'bad')"));
        if (c.kind != Insert)
            me().sql("INSERT INTO f832 SELECT g, 'old' FROM generate_series(1, 7) g; INSERT INTO f832_refs VALUES (4)");
        if (hopeless)
            me().sql("CREATE TRIGGER f832_refuse BEFORE INSERT OR UPDATE ON f832 FOR EACH ROW "
                     "EXECUTE FUNCTION f832_refuse()");
        ActionHarness h;
        auto w = pgwtest::makeWriter(me(), &h.params,
                                     QString("table='f832' errorMode='%1' operation='%2' rowSetBufferSize='%3'")
                                         .arg(hopeless ? 1 : 0)
                                         .arg(c.operation)
                                         .arg(c.block),
                                     {"id"}, {});
        h.setInput(kColumns, input(c.refusal));
        const RunResult r = h.run(w.get());
        EXPECT_TRUE(r.hasError);
        EXPECT_EQ(r.runStatus, GlobalParameters::Failed);
        EXPECT_EQ(r.logTexts(1).size(), 1) << r.logTexts(1).join("|").toStdString();
        QStringList expected;
        for (int i = 0; i < c.rowsOut; ++i)
            expected.append(i < c.okRows ? "OK" : "ERROR");
        EXPECT_EQ(pgwtest::statuses(r), expected);
        QStringList out, okIds;
        for (const Row& row : r.rows) {
            out.append(QString::number(row[0].integer));
            if (row[2].text == "OK")
                okIds.append(QString::number(row[0].integer));
        }
        EXPECT_EQ(out, ids(c.refusal).mid(0, c.rowsOut));
        // The table holds exactly the rows passed on as "OK".
        const QString stored
            = c.kind == Insert ? "SELECT string_agg(id::text, ',' ORDER BY id) FROM f832"
            : c.kind == Update ? "SELECT string_agg(id::text, ',' ORDER BY id) FROM f832 WHERE name <> 'old'"
                               : "SELECT string_agg(g::text, ',' ORDER BY g) FROM generate_series(1, 7) g "
                                 "WHERE g NOT IN (SELECT id FROM f832)";
        EXPECT_EQ(me().sql(stored), okIds.join(","));
    }
    me().sql("DROP TABLE IF EXISTS f832_refs, f832; DROP FUNCTION f832_refuse()");
}
