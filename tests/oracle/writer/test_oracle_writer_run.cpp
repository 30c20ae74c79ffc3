// upsertOCI through the OCI stand-in: generated statements, blocks and their
// commits, row statuses, both error modes, truncation, row selection, stops,
// and rows read back by the reader.
#include "oracle/oci_test_db.h"

#include "support/qt_printers.h"

using namespace harness;

namespace {

QString statementLine(const RunResult& r)
{
    for (const LogLine& l : r.log)
        if (l.level == 3 && l.text.startsWith("About to execute in Oracle: "))
            return l.text.mid(int(strlen("About to execute in Oracle: ")));
    return QString();
}

QStringList statuses(const RunResult& r)
{
    QStringList list;
    const int c = r.columnNames.size() - 1;
    for (const Row& row : r.rows)
        list.append(row[c].text);
    return list;
}

QVector<Row> numberedRows(int n, int from = 1)
{
    QVector<Row> rows;
    for (int i = from; i < from + n; ++i)
        rows.append({integer(uint32_t(i)), text(QString("name %1").arg(i))});
    return rows;
}

} // namespace

TEST(WriterRun, UpdateStatementWithADateTarget)
{
    ocitest::Database db("CREATE TABLE people (\"id\" NUMBER(10) PRIMARY KEY, \"name\" VARCHAR2(20), \"born\" DATE);\n"
                         "INSERT INTO people VALUES (1, 'old', '1970-01-01 00:00:00');\n");
    ActionHarness h;
    h.setInput({integerColumn("id"), textColumn("name"), textColumn("born")},
               {{integer(1), text("Ann"), text("19991231")}, {integer(2), text("Bob"), text("20000101")}});
    auto w = ocitest::writer(&h.params, db, "  people ", 1, 1);
    w->keyCols = QStringList{"id"};
    const RunResult result = h.run(w.get());
    ASSERT_EQ(result.trap, QString());
    EXPECT_FALSE(result.hasError) << ocitest::levelTexts(result).toStdString();
    EXPECT_EQ(statementLine(result),
              "UPDATE people SET \"name\"=:1,\"born\"=TO_DATE(:2,'YYYYMMDD') WHERE ((\"id\"=:3))");
    EXPECT_EQ(result.columnNames, QStringList({"id", "name", "born", "Oracle_Status_1"}));
    EXPECT_EQ(statuses(result), QStringList({"OK", "NO_CHANGE"}));
    EXPECT_EQ(db.run("SELECT id, name, born FROM people;"), "1|Ann|1999-12-31 00:00:00\n");
}

TEST(WriterRun, InsertOfDateTimeAndTimestampTargets)
{
    ocitest::Database db("CREATE TABLE ev (\"n\" NUMBER(10), \"d\" DATE, \"t\" DATE, \"ts\" TIMESTAMP);\n");
    ActionHarness h;
    h.setInput({integerColumn("n"), textColumn("d"), textColumn("t"), textColumn("ts")},
               {{integer(7), text("20240229"), text("13:14:15"), text("20240229 23:59:58")},
                {null(), null(), null(), null()}});
    auto w = ocitest::writer(&h.params, db, "ev");
    w->timeCols = QStringList{"t"};
    const RunResult result = h.run(w.get());
    EXPECT_FALSE(result.hasError) << ocitest::levelTexts(result).toStdString();
    EXPECT_EQ(statementLine(result),
              "INSERT INTO ev (\"n\",\"d\",\"t\",\"ts\") VALUES (:1,TO_DATE(:2,'YYYYMMDD'),TO_DATE(:3,'HH24:MI:SS'),"
              "TO_TIMESTAMP(:4,'YYYYMMDD HH24:MI:SS'))");
    EXPECT_EQ(statuses(result), QStringList({"OK", "OK"}));
    const QString stored = db.run("SELECT n, d, ts, t IS NULL FROM ev ORDER BY n NULLS LAST;");
    EXPECT_TRUE(stored.startsWith("7|2024-02-29 00:00:00|2024-02-29 23:59:58")) << stored.toStdString();
    EXPECT_TRUE(stored.endsWith("|||1\n")) << stored.toStdString();
}

TEST(WriterRun, CustomStatementAndKeysFromOneExpression)
{
    ocitest::Database db("CREATE TABLE kv (\"a\" NUMBER(5), \"b\" NUMBER(5), \"v\" VARCHAR2(10));\n"
                         "INSERT INTO kv VALUES (1, 1, 'x');\nINSERT INTO kv VALUES (1, 2, 'y');\n");
    ActionHarness h;
    h.params.variables.insert("KEYS", "a,b");
    h.setInput({integerColumn("a"), integerColumn("b")}, {{integer(1), integer(2)}, {integer(3), integer(3)}});
    auto w = ocitest::writer(&h.params, db, "kv", 2, 1);
    w->keyCols = QStringList{">${KEYS}"};
    RunResult result = h.run(w.get());
    EXPECT_FALSE(result.hasError) << ocitest::levelTexts(result).toStdString();
    EXPECT_EQ(statementLine(result), "DELETE FROM kv WHERE ((\"a\"=:1)AND(\"b\"=:2))");
    EXPECT_EQ(statuses(result), QStringList({"OK", "NO_CHANGE"}));
    EXPECT_EQ(db.run("SELECT a, b FROM kv;"), "1|1\n");

    h.setInput({integerColumn("a"), textColumn("v")}, {{integer(9), text("custom")}});
    auto custom = ocitest::writer(&h.params, db, "kv");
    custom->autoSQL = false;
    custom->SQL = "INSERT INTO kv (\"a\", \"b\", \"v\") VALUES (:1, 0, :2)";
    result = h.run(custom.get());
    EXPECT_FALSE(result.hasError) << ocitest::levelTexts(result).toStdString();
    EXPECT_EQ(statementLine(result), "INSERT INTO kv (\"a\", \"b\", \"v\") VALUES (:1, 0, :2)");
    EXPECT_EQ(db.run("SELECT v FROM kv WHERE a = 9;"), "custom\n");
}

TEST(WriterRun, BlocksAreExecutedAndCommittedInInputOrder)
{
    ocitest::Database db("CREATE TABLE t (\"id\" NUMBER(10), \"name\" VARCHAR2(20));\n");
    ActionHarness h;
    h.setInput({integerColumn("id"), textColumn("name")}, numberedRows(2500));
    auto w = ocitest::writer(&h.params, db, "t");
    // Rows of a block come out only after it was committed: another
    // connection sees the whole block when its first row is passed on.
    QStringList committed;
    RunOptions options;
    options.afterCall = [&](const RunResult& r) {
        if (r.rows.size() == 1 || r.rows.size() == 1001 || r.rows.size() == 2001)
            if (committed.size() < (r.rows.size() == 1 ? 1 : r.rows.size() == 1001 ? 2 : 3))
                committed.append(db.run("SELECT count(*) FROM t;").trimmed());
    };
    const RunResult result = h.run(w.get(), options);
    ASSERT_EQ(result.trap, QString());
    EXPECT_FALSE(result.hasError) << ocitest::levelTexts(result).toStdString();
    EXPECT_EQ(committed, QStringList({"1000", "2000", "2500"}));
    ASSERT_EQ(result.rows.size(), 2500);
    for (int i = 0; i < 2500; ++i) {
        ASSERT_EQ(result.rows[i][0], integer(uint32_t(i + 1)));
        ASSERT_EQ(result.rows[i][2], text("OK"));
    }
    EXPECT_EQ(db.run("SELECT count(*), min(id), max(id), sum(id) FROM t;"), "2500|1|2500|3126250\n");
}

TEST(WriterRun, RejectedRowsInABlock)
{
    const char schema[] = "CREATE TABLE u (\"id\" NUMBER(10) PRIMARY KEY, \"name\" VARCHAR2(20));\n"
                          "INSERT INTO u VALUES (3, 'there');\nINSERT INTO u VALUES (5, 'there');\n";
    {
        SCOPED_TRACE("errorMode 1");
        ocitest::Database db(schema);
        ActionHarness h;
        h.setInput({integerColumn("id"), textColumn("name")}, numberedRows(6));
        auto w = ocitest::writer(&h.params, db, "u");
        w->errorMode = OracleWriter::AbortOnCriticalError;
        const RunResult result = h.run(w.get());
        EXPECT_FALSE(result.hasError) << ocitest::levelTexts(result).toStdString();
        EXPECT_EQ(statuses(result), QStringList({"OK", "OK", "ERROR", "OK", "ERROR", "OK"}));
        const QStringList errors = result.logTexts(1);
        ASSERT_EQ(errors.size(), 2);
        EXPECT_TRUE(errors[0].startsWith("OCI FAILED on row 2:ORA-00001")) << errors[0].toStdString();
        EXPECT_TRUE(errors[1].startsWith("OCI FAILED on row 4:ORA-00001")) << errors[1].toStdString();
        EXPECT_EQ(db.run("SELECT id, name FROM u ORDER BY id;"),
                  "1|name 1\n2|name 2\n3|there\n4|name 4\n5|there\n6|name 6\n");
    }
    {
        SCOPED_TRACE("errorMode 0");
        ocitest::Database db(schema);
        ActionHarness h;
        h.setInput({integerColumn("id"), textColumn("name")}, numberedRows(6));
        auto w = ocitest::writer(&h.params, db, "u");
        const RunResult result = h.run(w.get());
        EXPECT_TRUE(result.hasError);
        EXPECT_EQ(result.runStatus, int(GlobalParameters::Failed));
        // The failed block was rolled back whole: its rows come out as not written.
        EXPECT_EQ(statuses(result), QVector<QString>(6, "ERROR").toList());
        EXPECT_EQ(result.logTexts(1), QStringList("Error on row-block starting at row 0"));
        EXPECT_EQ(db.run("SELECT count(*) FROM u;"), "2\n");
    }
}

TEST(WriterRun, SingleRowsCommitEachAndFailAlone)
{
    const char schema[] = "CREATE TABLE u (\"id\" NUMBER(10) PRIMARY KEY, \"name\" VARCHAR2(20));\n"
                          "INSERT INTO u VALUES (2, 'there');\n";
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        ocitest::Database db(schema);
        ActionHarness h;
        h.setInput({integerColumn("id"), textColumn("name")}, numberedRows(3));
        auto w = ocitest::writer(&h.params, db, "u", 0, 1);
        w->errorMode = mode;
        const RunResult result = h.run(w.get());
        const QStringList errors = result.logTexts(1);
        ASSERT_GE(errors.size(), 1) << ocitest::levelTexts(result).toStdString();
        EXPECT_TRUE(errors[0].startsWith("OCI Error on row 1:ORA-00001")) << errors[0].toStdString();
        if (mode == 1) {
            EXPECT_FALSE(result.hasError);
            EXPECT_TRUE(result.hasWarning);
            EXPECT_EQ(statuses(result), QStringList({"OK", "ERROR", "OK"}));
            EXPECT_EQ(db.run("SELECT id FROM u ORDER BY id;"), "1\n2\n3\n");
        } else {
            EXPECT_TRUE(result.hasError);
            // The refused row comes out as such, and the run ends with it.
            EXPECT_EQ(statuses(result), QStringList({"OK", "ERROR"}));
            // The first row was committed on its own.
            EXPECT_EQ(db.run("SELECT id FROM u ORDER BY id;"), "1\n2\n");
        }
    }
}

TEST(WriterRun, NullKeysAndTruncation)
{
    ocitest::Database db("CREATE TABLE t (\"id\" NUMBER(10), \"name\" VARCHAR2(20));\n"
                         "INSERT INTO t VALUES (1, 'a');\n");
    ActionHarness h;
    h.setInput({integerColumn("id"), textColumn("name")}, {{null(), text("x")}, {integer(1), text("b")}});
    auto w = ocitest::writer(&h.params, db, "t", 1);
    w->keyCols = QStringList{"id"};
    RunResult result = h.run(w.get());
    EXPECT_EQ(statuses(result), QStringList({"NULL_KEY", "OK"}));
    EXPECT_EQ(db.run("SELECT id, name FROM t;"), "1|b\n");

    const QString thirty = QString("abcdefghij").repeated(3);
    QVector<Row> rows;
    for (int i = 0; i < 120; ++i)
        rows.append({integer(uint32_t(100 + i)), text(thirty)});
    h.setInput({integerColumn("id"), textColumn("name")}, rows);
    auto cut = ocitest::writer(&h.params, db, "t");
    cut->errorMode = OracleWriter::AbortOnCriticalError;
    result = h.run(cut.get());
    EXPECT_FALSE(result.hasError) << ocitest::levelTexts(result).toStdString();
    ASSERT_EQ(result.rows.size(), 120);
    EXPECT_EQ(statuses(result), QVector<QString>(120, "TOO_LONG").toList());
    EXPECT_EQ(result.rows[0][1], text(thirty)); // passed on as it came
    const QStringList errors = result.logTexts(1);
    ASSERT_EQ(errors.size(), 101);
    EXPECT_EQ(errors[0], "Parameter :2 is Truncated (size: 60>40 ; value='" + thirty + "')");
    EXPECT_EQ(errors[100], "OCI FAILED: some more errors not reported");
    EXPECT_EQ(db.run("SELECT DISTINCT name FROM t WHERE id >= 100;"), thirty.left(20) + "\n");

    h.setInput({integerColumn("id"), textColumn("name")}, {{integer(1), text("ok")}, {integer(2), text(thirty)}});
    auto abort = ocitest::writer(&h.params, db, "t");
    result = h.run(abort.get());
    EXPECT_TRUE(result.hasError);
    // Neither row was executed: both come out as not written.
    EXPECT_EQ(statuses(result), QStringList({"ERROR", "ERROR"}));
    EXPECT_EQ(result.logTexts(1).last(), "Error: truncation on row 1");
    EXPECT_EQ(db.run("SELECT count(*) FROM t WHERE id = 2 AND name = 'ok';"), "0\n");
}

TEST(WriterRun, AOneCharacterColumnTakesTheFirstCharacterOfLongerValues)
{
    ocitest::Database db("CREATE TABLE c1 (\"id\" NUMBER(10), \"v\" VARCHAR2(1));\n");
    ActionHarness h;
    h.setInput({integerColumn("id"), textColumn("v")},
               {{integer(1), text("a")}, {integer(2), text("ab")}, {integer(3), text("abc")}});
    auto w = ocitest::writer(&h.params, db, "c1");
    w->errorMode = OracleWriter::AbortOnCriticalError;
    const RunResult result = h.run(w.get());
    EXPECT_FALSE(result.hasError) << ocitest::levelTexts(result).toStdString();
    // TOO_LONG rows are sent cut, so they are stored.
    EXPECT_EQ(statuses(result), QStringList({"OK", "TOO_LONG", "TOO_LONG"}));
    EXPECT_EQ(db.run("SELECT id, v FROM c1 ORDER BY id;"), "1|a\n2|a\n3|a\n");
}

TEST(WriterRun, ATextWithANulIsStoredWhole)
{
    ocitest::Database db("CREATE TABLE z (\"id\" NUMBER(10), \"v\" VARCHAR2(10));\n");
    ActionHarness h;
    h.setInput({integerColumn("id"), textColumn("v")}, {{integer(1), text(QString("a") + QChar(0) + "b")}});
    auto w = ocitest::writer(&h.params, db, "z");
    const RunResult result = h.run(w.get());
    EXPECT_FALSE(result.hasError) << ocitest::levelTexts(result).toStdString();
    EXPECT_EQ(statuses(result), QStringList({"OK"}));
    EXPECT_EQ(db.run("SELECT hex(v) FROM z;"), "610062\n");
}

TEST(WriterRun, RowsLeftOutAreEmittedBeforeThePendingBlock)
{
    ocitest::Database db("CREATE TABLE t (\"id\" NUMBER(10), \"name\" VARCHAR2(20));\n");
    ActionHarness h;
    h.setInput({integerColumn("id"), textColumn("name")},
               {{integer(1), text("skip")}, {integer(2), text("take")}, {integer(3), text("skip")},
                {integer(4), text("take")}});
    auto w = ocitest::writer(&h.params, db, "t");
    w->writeAllRows = false;
    w->testCol = "name";
    w->testValue = "take";
    const RunResult result = h.run(w.get());
    EXPECT_FALSE(result.hasError) << ocitest::levelTexts(result).toStdString();
    ASSERT_EQ(result.rows.size(), 4);
    EXPECT_EQ(result.rows[0][0], integer(1));
    EXPECT_EQ(result.rows[1][0], integer(3));
    EXPECT_EQ(statuses(result), QStringList({"SKIPPED", "SKIPPED", "OK", "OK"}));
    EXPECT_EQ(db.run("SELECT id FROM t ORDER BY id;"), "2\n4\n");

    h.setInput({integerColumn("id")}, {{integer(1)}});
    auto missing = ocitest::writer(&h.params, db, "t");
    missing->writeAllRows = false;
    missing->testCol = "flag";
    const RunResult failed = h.run(missing.get());
    EXPECT_EQ(failed.logTexts(1), QStringList("\nERROR upsertPostGre: cannot find column 'flag' to test\n"));
}

TEST(WriterRun, AStopWhileABlockFillsExecutesNothing)
{
    ocitest::Database db("CREATE TABLE t (\"id\" NUMBER(10), \"name\" VARCHAR2(20));\n");
    ActionHarness h;
    h.setInput({integerColumn("id"), textColumn("name")},
               {{integer(1), text("take")}, {integer(2), text("skip")}, {integer(3), text("take")}});
    auto w = ocitest::writer(&h.params, db, "t");
    w->writeAllRows = false;
    w->testCol = "name";
    w->testValue = "take";
    RunOptions options;
    options.stopAfterRows = 1; // the skipped row
    const RunResult result = h.run(w.get(), options);
    EXPECT_EQ(result.rows.size(), 1);
    EXPECT_EQ(db.run("SELECT count(*) FROM t;"), "0\n");
}

TEST(WriterRun, EmptyTableNameAndUnknownColumns)
{
    ocitest::Database db("CREATE TABLE t (\"id\" NUMBER(10));\n");
    ActionHarness h;
    h.setInput({integerColumn("id"), textColumn("nope")}, {{integer(1), text("x")}});
    auto w = ocitest::writer(&h.params, db, "  ");
    RunResult result = h.run(w.get());
    EXPECT_EQ(result.logTexts(1),
              QStringList("An error occurred while initializing the Action upsertOracle:\nThe TableName is empty."));
    auto unknown = ocitest::writer(&h.params, db, "missing_table");
    result = h.run(unknown.get());
    EXPECT_TRUE(result.hasError);
    const QStringList errors = result.logTexts(1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "OCI FAILED: SQL describe: Cannot describe table 'missing_table': ORA-00942: table or view does not exist\n");

    // A column the table lacks: refused by the describe, as Oracle does.
    auto column = ocitest::writer(&h.params, db, "t");
    result = h.run(column.get());
    EXPECT_TRUE(result.hasError);
    EXPECT_EQ(result.logTexts(1),
              QStringList("OCI FAILED: SQL describe: Column not found in table 't': ORA-00904: \"nope\": invalid identifier\n"));
    EXPECT_EQ(db.run("SELECT count(*) FROM t;"), "0\n");

    // A statement that fails as a whole (here a custom one naming a column the
    // table lacks): with errorMode 0 the run fails ...
    auto customFailing = [&](int errorMode) {
        auto w = ocitest::writer(&h.params, db, "t");
        w->writeAllColumns = false;
        w->updateCols = QStringList{"id"};
        w->autoSQL = false;
        w->SQL = "INSERT INTO t (\"id\", \"nope\") VALUES (:1, 0)";
        w->errorMode = errorMode;
        return w;
    };
    auto strict = customFailing(OracleWriter::AlwaysAbort);
    result = h.run(strict.get());
    EXPECT_TRUE(result.hasError);
    ASSERT_EQ(result.logTexts(1).size(), 1) << ocitest::levelTexts(result).toStdString();
    EXPECT_TRUE(result.logTexts(1)[0].startsWith("OCI Error on row 0:ORA-00904")) << ocitest::levelTexts(result).toStdString();
    EXPECT_EQ(db.run("SELECT count(*) FROM t;"), "0\n");

    // ... with errorMode 1 the whole block is passed on as ERROR, the run goes on.
    h.setInput({integerColumn("id"), textColumn("nope")},
               {{integer(1), text("x")}, {integer(2), text("y")}, {null(), text("z")}});
    auto lenient = customFailing(OracleWriter::AbortOnCriticalError);
    result = h.run(lenient.get());
    EXPECT_FALSE(result.hasError);
    EXPECT_TRUE(result.hasWarning);
    EXPECT_EQ(statuses(result), QStringList({"ERROR", "ERROR", "ERROR"}));
    ASSERT_EQ(result.logTexts(1).size(), 1);
    EXPECT_TRUE(result.logTexts(1)[0].startsWith("OCI Error on row 0-2:ORA-")) << ocitest::levelTexts(result).toStdString();
}

TEST(WriterRun, RowsReadBackIdentical)
{
    ocitest::Database db("CREATE TABLE rt (\"id\" NUMBER(10), \"txt\" VARCHAR2(40), \"num\" BINARY_DOUBLE, \"d\" DATE);\n");
    const QVector<Row> rows = {
        {integer(1), text("O'Hara \"quoted\""), number(1.234567890123456e-300), text("20231231")},
        {integer(2), text("two\nlines\r\nand tab\t"), number(-9007199254740991), text("00010101")},
        {integer(3), text(QString::fromUcs4(U"\U0001F600 \u00E9t\u00E9")), number(0.1), null()},
        {integer(4), null(), null(), text("99991231")},
        {integer(4294967294u), text(""), number(1e300), text("20000229")},
    };
    ActionHarness h;
    h.setInput({integerColumn("id"), textColumn("txt"), numberColumn("num"), textColumn("d")}, rows);
    auto w = ocitest::writer(&h.params, db, "rt");
    const RunResult written = h.run(w.get());
    EXPECT_FALSE(written.hasError) << ocitest::levelTexts(written).toStdString();
    EXPECT_EQ(statuses(written), QStringList({"OK", "OK", "OK", "OK", "OK"}));

    auto r = ocitest::reader(&h.params, db, "SELECT \"id\", \"txt\", \"num\", \"d\" FROM rt ORDER BY \"id\"");
    r->numIsFloat = true;
    r->trim = false;
    r->dateFormat = 1;
    const RunResult read = h.run(r.get());
    ASSERT_EQ(read.rows.size(), rows.size()) << ocitest::levelTexts(read).toStdString();
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        Row expected = rows[i];
        expected[0] = number(rows[i][0].integer);
        // Oracle keeps an empty text as NULL.
        if (expected[1].kind == Value::Text && expected[1].text.isEmpty())
            expected[1] = null();
        EXPECT_EQ(read.rows[i], expected);
    }
}

TEST(WriterRun, RowsLargerThanTheArenaArePassedOnWhole)
{
    ocitest::Database db("CREATE TABLE t (\"id\" NUMBER(10), \"name\" VARCHAR2(4000));\n");
    const QString huge = QString("0123456789").repeated(70000); // 1.4 MB as UTF-16
    ActionHarness h;
    h.setInput({integerColumn("id"), textColumn("name")},
               {{integer(1), text("small")}, {integer(2), text(huge)}, {integer(3), text(huge)}});
    auto w = ocitest::writer(&h.params, db, "t", 0, 2);
    w->errorMode = OracleWriter::AbortOnCriticalError;
    const RunResult result = h.run(w.get());
    ASSERT_EQ(result.trap, QString());
    EXPECT_FALSE(result.hasError) << ocitest::levelTexts(result).left(2000).toStdString();
    EXPECT_EQ(statuses(result), QStringList({"OK", "TOO_LONG", "TOO_LONG"}));
    ASSERT_EQ(result.rows.size(), 3);
    EXPECT_EQ(result.rows[2][1], text(huge));
    EXPECT_EQ(db.run("SELECT id, length(name) FROM t ORDER BY id;"), "1|5\n2|4000\n3|4000\n");
}
