// The ten operations of upsertPostgre against the test server: the statements
// the server receives (read back from its statement log), the table contents,
// the statuses, and the first call's checks.
#include "postgres/test_postgres_writer_server.h"

#include <gtest/gtest.h>

using namespace harness;
using pgwtest::ServerLog;

namespace {

const pgwtest::Role& me() { return pgwtest::role("pgw_operations"); }

const QVector<Column> kColumns = {integerColumn("k1"), textColumn("k2"), numberColumn("d1"), textColumn("d2")};
const Row kExample = {integer(1), text("a"), number(2.5), null()};
const Row kSecond = {integer(2), text("b"), number(-1), text("y")};

const QString kCopy = "COPY t (\"k1\",\"k2\",\"d1\",\"d2\") FROM STDIN (FORMAT csv, quote '''', HEADER 0, encoding 'UTF8');";

class WriterOperations : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PG_SERVER();
        me().sql("DROP TABLE IF EXISTS t; CREATE TABLE t (k1 int, k2 text, d1 float8, d2 text, PRIMARY KEY (k1, k2))");
    }

    RunResult run(const QString& attributes, const QVector<Row>& rows, const QStringList& keys = {"k1", "k2"},
                  const QStringList& updates = {}, const QVector<Column>& columns = kColumns)
    {
        auto w = pgwtest::makeWriter(me(), &h.params, "table='t' " + attributes, keys, updates);
        h.setInput(columns, rows);
        return h.run(w.get());
    }

    QString contents() { return me().sql("SELECT k1, k2, d1, coalesce(d2, '<null>') FROM t ORDER BY 1, 2"); }

    ActionHarness h;
};

} // namespace

TEST_F(WriterOperations, WorkedExampleStatementsAndTables)
{
    struct Case {
        int operation;
        int block;
        QString before; // rows in the table before the run
        QVector<Row> rows;
        QStringList statements;
        QString after;
        QStringList status;
    };
    const QString existing = "INSERT INTO t VALUES (1, 'a', 0, 'x'), (2, 'b', 0, 'x')";
    const QVector<Case> cases = {
        {0, 1, "", {kExample}, {kCopy}, "1|a|2.5|<null>", {"OK"}},
        {2, 2, "", {kExample, kSecond},
         {"SELECT \"k1\",\"k2\",\"d1\",\"d2\" FROM t LIMIT 1",
          "INSERT INTO t (\"k1\",\"k2\",\"d1\",\"d2\") VALUES ($1,$2,$3,$4),($5,$6,$7,$8)"},
         "1|a|2.5|<null>\n2|b|-1|y", {"OK", "OK"}},
        {3, 1, "", {kExample},
         {"SHOW standard_conforming_strings", "INSERT INTO t (\"k1\",\"k2\",\"d1\",\"d2\") VALUES (1,'a',2.5,null);\n"},
         "1|a|2.5|<null>", {"OK"}},
        {4, 1, existing, {kExample},
         {"SELECT \"d1\",\"d2\",\"k1\",\"k2\" FROM t LIMIT 1", "UPDATE t SET \"d1\"=$1,\"d2\"=$2 WHERE \"k1\"=$3 AND \"k2\"=$4;\n"},
         "1|a|2.5|<null>\n2|b|0|x", {"OK"}},
        {5, 1, existing, {kExample},
         {"SHOW standard_conforming_strings", "UPDATE t SET \"d1\"=2.5,\"d2\"=null WHERE \"k1\"=1 AND \"k2\"='a';\n"},
         "1|a|2.5|<null>\n2|b|0|x", {"OK"}},
        {6, 1, "INSERT INTO t VALUES (1, 'a', 0, 'x')", {kExample, kSecond},
         {"SELECT \"d1\",\"d2\",\"k1\",\"k2\" FROM t LIMIT 1",
          "INSERT INTO t (\"d1\",\"d2\",\"k1\",\"k2\") VALUES ($1,$2,$3,$4) ON CONFLICT (\"k1\",\"k2\") DO UPDATE SET "
          "\"d1\"=EXCLUDED.\"d1\",\"d2\"=EXCLUDED.\"d2\"\n",
          "INSERT INTO t (\"d1\",\"d2\",\"k1\",\"k2\") VALUES ($1,$2,$3,$4) ON CONFLICT (\"k1\",\"k2\") DO UPDATE SET "
          "\"d1\"=EXCLUDED.\"d1\",\"d2\"=EXCLUDED.\"d2\"\n"},
         "1|a|2.5|<null>\n2|b|-1|y", {"OK", "OK"}},
        {7, 1, "INSERT INTO t VALUES (1, 'a', 0, 'x')", {kExample},
         {"SHOW standard_conforming_strings",
          "INSERT INTO t (\"d1\",\"d2\",\"k1\",\"k2\") VALUES (2.5,null,1,'a') ON CONFLICT (\"k1\",\"k2\") DO UPDATE SET "
          "\"d1\"=EXCLUDED.\"d1\",\"d2\"=EXCLUDED.\"d2\";\n"},
         "1|a|2.5|<null>", {"OK"}},
        {8, 2, existing + ", (3, 'c', 0, 'x')", {kExample, kSecond},
         {"SELECT \"k1\",\"k2\" FROM t LIMIT 1",
          "SELECT format_type(o, NULL) FROM unnest(ARRAY[23,25]::oid[]) WITH ORDINALITY AS x(o, i) ORDER BY i",
          "DELETE FROM t AS t USING (SELECT v.*, min(v.o) OVER w AS chosen FROM unnest($1::text[],$2::text[]) WITH "
          "ORDINALITY AS v(c1,c2,o) WINDOW w AS (PARTITION BY v.c1::integer,v.c2::text)) AS v WHERE v.o=v.chosen AND "
          "t.\"k1\"=v.c1::integer AND t.\"k2\"=v.c2::text RETURNING v.o"},
         "3|c|0|x", {"OK", "OK"}},
        {9, 1, existing, {kExample},
         {"SHOW standard_conforming_strings", "DELETE FROM t WHERE \"k1\"=1 AND \"k2\"='a';\n"}, "2|b|0|x", {"OK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        me().sql("TRUNCATE t");
        if (!c.before.isEmpty())
            me().sql(c.before);
        ServerLog log;
        RunResult r = run(QString("operation='%1' rowSetBufferSize='%2'").arg(c.operation).arg(c.block), c.rows);
        EXPECT_FALSE(r.hasError) << r.logTexts(1).join("|").toStdString();
        EXPECT_TRUE(r.trap.isEmpty()) << r.trap.toStdString();
        // Every session first declares that it talks UTF-8.
        EXPECT_EQ(log.statements(), QStringList("set client_encoding to 'UTF8'") + c.statements);
        EXPECT_EQ(contents(), c.after);
        EXPECT_EQ(pgwtest::statuses(r), c.status);
        EXPECT_EQ(r.columnNames, (QStringList{"k1", "k2", "d1", "d2", "Postgre_Status_1"}));
        if (!r.rows.isEmpty()) {
            EXPECT_EQ(r.rows[0].mid(0, 4), c.rows[0]);
        }
    }
}

TEST_F(WriterOperations, StartLogsTheStatement)
{
    RunResult r = run("operation='2' rowSetBufferSize='10'", {kExample});
    EXPECT_TRUE(r.logTexts(3).contains("About to execute:\n  INSERT INTO t (\"k1\",\"k2\",\"d1\",\"d2\") VALUES (....)\n"))
        << r.logTexts(3).join("|").toStdString();
    r = run("operation='0'", {kSecond});
    EXPECT_TRUE(r.logTexts(3).contains("About to execute:\n  " + kCopy + "\n"));
}

TEST_F(WriterOperations, BinaryCopyLogsItsCommandAndWrites)
{
    RunResult r = run("operation='1'", {kExample});
    EXPECT_TRUE(r.logTexts(3).contains(
        "About to execute:\n  COPY t (\"k1\",\"k2\",\"d1\",\"d2\") FROM STDIN (FORMAT binary);\n"));
    EXPECT_TRUE(r.logTexts(1).isEmpty()) << r.logTexts(1).join("|").toStdString();
    EXPECT_FALSE(r.hasError);
    EXPECT_EQ(pgwtest::statuses(r), QStringList{"OK"});
    EXPECT_EQ(contents(), "1|a|2.5|<null>");
}

TEST_F(WriterOperations, BinaryUpdateWithBlocksIsOneStatementOverArrays)
{
    me().sql("INSERT INTO t VALUES (1, 'a', 0, 'x')");
    ServerLog log;
    RunResult r = run("operation='4' rowSetBufferSize='5'", {kExample});
    const QString statement =
        "UPDATE t AS t SET \"d1\"=v.c1::double precision,\"d2\"=v.c2::text FROM (SELECT v.*, max(v.o) OVER w AS "
        "chosen, array_agg(v.o) OVER w AS sharing FROM unnest($1::text[],$2::text[],$3::text[],$4::text[]) WITH "
        "ORDINALITY AS v(c1,c2,c3,c4,o) WINDOW w AS (PARTITION BY v.c3::integer,v.c4::text)) AS v WHERE v.o=v.chosen "
        "AND t.\"k1\"=v.c3::integer AND t.\"k2\"=v.c4::text RETURNING v.sharing";
    EXPECT_TRUE(r.logTexts(3).contains("About to execute:\n  " + statement + "\n")) << r.logTexts(3).join("|").toStdString();
    EXPECT_EQ(log.statements().value(3), statement);
    EXPECT_EQ(pgwtest::statuses(r), QStringList{"OK"});
    EXPECT_EQ(contents(), "1|a|2.5|<null>");
}

TEST_F(WriterOperations, UpdateOfAMissingKeyIsNotFound)
{
    me().sql("INSERT INTO t VALUES (1, 'a', 0, 'x')");
    const Row missing = {integer(7), text("zz"), number(1), null()};
    for (int operation : {4, 5}) {
        SCOPED_TRACE(operation);
        RunResult r = run(QString("operation='%1'").arg(operation), {kExample, missing, kExample});
        EXPECT_EQ(pgwtest::statuses(r), (QStringList{"OK", "NOT_FOUND", "OK"}));
        EXPECT_FALSE(r.hasError);
    }
    // A block tells each row's match too.
    for (int operation : {4, 8}) {
        SCOPED_TRACE(operation);
        RunResult r = run(QString("operation='%1' rowSetBufferSize='2'").arg(operation),
                          {missing, {integer(8), text("q"), number(0), null()}});
        EXPECT_EQ(pgwtest::statuses(r), (QStringList{"NOT_FOUND", "NOT_FOUND"}));
    }
}

TEST_F(WriterOperations, FailingStatementInEachFamily)
{
    // The second row breaks the key constraint: k2 NULL.
    const Row broken = {integer(5), null(), number(1), null()};
    struct Case {
        int operation;
        int block;
        QStringList statusMode1; // errorMode 1
        QString message;         // errorMode 0
        QString table;           // after errorMode 1
    };
    const QVector<Case> cases = {
        {0, 1, {"OK", "ERROR", "OK"}, "Error: cannot close stdin(2)(", "1|a|2.5|<null>\n2|b|-1|y"},
        // A refused block is run again in parts: only the bad row is lost.
        {0, 2, {"OK", "ERROR", "OK"}, "Error: cannot close stdin(2)(", "1|a|2.5|<null>\n2|b|-1|y"},
        {2, 1, {"OK", "ERROR", "OK"}, "Error: cannot exec SQL cmd: ", "1|a|2.5|<null>\n2|b|-1|y"},
        {2, 2, {"OK", "ERROR", "OK"}, "Error: cannot exec SQL cmd: ", "1|a|2.5|<null>\n2|b|-1|y"},
        {3, 1, {"OK", "ERROR", "OK"}, "PostGres: Error processing row 1: ", "1|a|2.5|<null>\n2|b|-1|y"},
        {3, 2, {"OK", "ERROR", "OK"}, "PostGres: Error processing row 1: ", "1|a|2.5|<null>\n2|b|-1|y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("operation %1 block %2").arg(c.operation).arg(c.block).toStdString());
        me().sql("TRUNCATE t");
        RunResult r = run(QString("operation='%1' rowSetBufferSize='%2'").arg(c.operation).arg(c.block),
                          {kSecond, broken, kExample});
        EXPECT_EQ(pgwtest::statuses(r), c.statusMode1);
        EXPECT_FALSE(r.hasError);
        EXPECT_EQ(contents(), c.table);
        // The refused row is named with the server's reason.
        ASSERT_EQ(r.logTexts(2).size(), 1) << r.logTexts(2).join("|").toStdString();
        EXPECT_TRUE(r.logTexts(2)[0].startsWith("Warning: row 1 was not written: ")) << r.logTexts(2)[0].toStdString();
        EXPECT_TRUE(r.logTexts(2)[0].contains("null value in column \"k2\"")) << r.logTexts(2)[0].toStdString();

        me().sql("TRUNCATE t");
        r = run(QString("operation='%1' rowSetBufferSize='%2' errorMode='0'").arg(c.operation).arg(c.block),
                {kSecond, broken, kExample});
        EXPECT_TRUE(r.hasError);
        EXPECT_EQ(r.runStatus, GlobalParameters::Failed);
        ASSERT_EQ(r.logTexts(1).size(), 1) << r.logTexts(1).join("|").toStdString();
        EXPECT_TRUE(r.logTexts(1)[0].startsWith(c.message)) << r.logTexts(1)[0].toStdString();
        EXPECT_TRUE(r.logTexts(1)[0].contains("null value in column \"k2\"")) << r.logTexts(1)[0].toStdString();
        // Rows passed on as "OK" are in the table, and only those.
        QStringList okKeys;
        for (const Row& row : r.rows)
            if (row[4].text == "OK")
                okKeys.append(QString::number(row[0].integer));
        EXPECT_EQ(me().sql("SELECT string_agg(k1::text, ',' ORDER BY k1) FROM t"), okKeys.join(","));
        // The refused row and the rows after it that were read are passed on
        // as "ERROR".
        const QStringList got = pgwtest::statuses(r);
        ASSERT_GE(got.size(), 2);
        EXPECT_EQ(got[1], "ERROR");
        EXPECT_FALSE(got.mid(1).contains("OK"));
    }
}

TEST_F(WriterOperations, FirstCallChecks)
{
    struct Case {
        QString attributes;
        QStringList keys, updates;
        QString message;
    };
    const QVector<Case> cases = {
        {"operation='5'", {}, {}, "ERROR: no primary key?"},
        {"operation='3' writeAllColumns='0'", {}, {}, "ERROR: no column to insert?"},
        {"operation='2' writeAllColumns='0'", {}, {"k1", "nope"}, "ERROR: column 'nope' not found.\n"},
        {"operation='9'", {"k3"}, {}, "ERROR: column 'k3' not found.\n"},
        {"operation='6' writeAllColumns='0'", {"k1", "k2"}, {"k1"}, "ERROR: no column to update?"},
        {"operation='0' writeAllRows='0' testCol='absent'", {}, {}, "\nERROR upsertPostGre: cannot find column 'absent' to test\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        RunResult r = run(c.attributes, {kExample}, c.keys, c.updates);
        EXPECT_EQ(r.logTexts(1), QStringList{c.message});
        EXPECT_TRUE(r.hasError);
        EXPECT_EQ(r.runStatus, GlobalParameters::Failed);
        EXPECT_TRUE(r.rows.isEmpty());
    }
    EXPECT_EQ(contents(), "");
}

TEST_F(WriterOperations, BadColumnNames)
{
    const QVector<Column> strange = {integerColumn("k1"), textColumn("my col"), numberColumn("d1"), textColumn("d2")};
    RunResult r = run("operation='0'", {kExample}, {}, {}, strange);
    EXPECT_EQ(r.logTexts(1), QStringList{"ERROR: column name 'my col' contains a ' ','-',''','\"' char.\n"});
    EXPECT_TRUE(r.hasError);

    const QVector<Column> keyed = {integerColumn("KEY"), textColumn("k2"), numberColumn("d1"), textColumn("d2")};
    r = run("operation='3' allowStrangeChars='1'", {kExample}, {}, {}, keyed);
    EXPECT_EQ(r.logTexts(1), QStringList{"ERROR: one column is named 'key'.\n"});

    // Allowed, a strange name reaches the server quoted.
    me().sql("CREATE TABLE strange (k1 int, \"my col\" text, d1 float8, d2 text)");
    auto w = pgwtest::makeWriter(me(), &h.params, "operation='2' allowStrangeChars='1' table='strange'");
    h.setInput(strange, {kExample});
    r = h.run(w.get());
    EXPECT_FALSE(r.hasError) << r.logTexts(1).join("|").toStdString();
    EXPECT_EQ(me().sql("SELECT \"my col\" FROM strange"), "a");
    me().sql("DROP TABLE strange");
}

TEST_F(WriterOperations, EmptyTableName)
{
    auto w = pgwtest::makeWriter(me(), &h.params, "operation='0'");
    h.setInput(kColumns, {kExample});
    RunResult r = h.run(w.get());
    EXPECT_EQ(r.logTexts(1),
              QStringList{"An error occurred while initializing the Action upsertPostGre:\nThe TableName is empty."});
    EXPECT_TRUE(r.hasError);
}

TEST_F(WriterOperations, WrongPassword)
{
    auto w = pgwtest::makeWriter(me(), &h.params, "operation='3' table='t'");
    w->password = "wrong";
    h.setInput(kColumns, {kExample});
    RunResult r = h.run(w.get());
    ASSERT_EQ(r.logTexts(1).size(), 1);
    EXPECT_TRUE(r.logTexts(1)[0].startsWith("Connection to database failed: ")) << r.logTexts(1)[0].toStdString();
    EXPECT_TRUE(r.logTexts(1)[0].contains("password authentication failed")) << r.logTexts(1)[0].toStdString();
    EXPECT_TRUE(r.hasError);
    EXPECT_TRUE(r.rows.isEmpty());
}

TEST_F(WriterOperations, NoInputOpensNothing)
{
    auto w = pgwtest::makeWriter(me(), &h.params, "operation='0' table='t'");
    w->password = "wrong"; // a connection attempt would fail the run
    h.setInput(kColumns, {});
    RunResult r = h.run(w.get());
    EXPECT_FALSE(r.hasError);
    EXPECT_TRUE(r.log.isEmpty());
}

TEST_F(WriterOperations, GroupedRunHasNoStatusColumn)
{
    for (int operation : {0, 2, 3}) {
        SCOPED_TRACE(operation);
        me().sql("TRUNCATE t");
        RunResult r = run(QString("operation='%1' commitInterval='5' rowSetBufferSize='2'").arg(operation),
                          {kExample, kSecond});
        EXPECT_FALSE(r.hasError) << r.logTexts(1).join("|").toStdString();
        EXPECT_EQ(r.columnNames, (QStringList{"k1", "k2", "d1", "d2"}));
        ASSERT_EQ(r.rows.size(), 2);
        EXPECT_EQ(r.rows[1], kSecond);
        EXPECT_EQ(contents(), "1|a|2.5|<null>\n2|b|-1|y");
    }
}
