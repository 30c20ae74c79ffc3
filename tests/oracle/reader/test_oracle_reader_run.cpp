// The reader's runs through the OCI stand-in: fetch blocks and their ends,
// statements without output, one statement per input row, and the messages
// of failed logins and statements.
#include "oracle/oci_test_db.h"

#include "support/qt_printers.h"

using namespace harness;

namespace {

// Drives the reader action through whole runs and checks the rows, status and log lines that come
// out. A test creates a scratch database from a SQL script, has ocitest::reader build an action on
// the harness's params, changes the action's fields and only then calls h.run, which returns a
// RunResult to inspect. Where mode 2 or 3 takes its SQL from input rows, setInput comes before the
// run as well. Errors are looked up as level 1 log texts, the debug line as level 4.
QString numbersTable(int n)
{
    return QString("CREATE TABLE nums (k NUMBER(10), t VARCHAR2(20));\n"
                   "WITH RECURSIVE g(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM g WHERE i < %1)\n"
                   "INSERT INTO nums SELECT i, 'row ' || i FROM g;\n")
        .arg(n);
}

} // namespace

TEST(ReaderRun, BlocksOfRowsAndTheirEnds)
{
    struct Case {
        int rows;
        int rowBuffer;
    };
    // The pairs cover an empty result, blocks of one row, a result that fills its last block
    // exactly (3 rows at 3, 2000 at 1000) and one that does not: 2500 rows at 1000 make two full
    // blocks and one of 500. After an exactly full block the end still has to be found.
    const Case cases[] = {{0, 1000}, {3, 3}, {3, 1}, {1, 1}, {2500, 1000}, {2000, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, rowBuffer " << c.rowBuffer);
        // Zero rows need a script without the INSERT: the recursive query starts from SELECT 1, so
        // numbersTable(0) would still insert row 1.
        ocitest::Database db(c.rows ? numbersTable(c.rows) : "CREATE TABLE nums (k NUMBER(10), t VARCHAR2(20));\n");
        ActionHarness h;
        auto r = ocitest::reader(&h.params, db, "SELECT K, T FROM nums ORDER BY K", c.rowBuffer);
        r->numIsFloat = true;
        const RunResult result = h.run(r.get());
        ASSERT_EQ(result.trap, QString());
        EXPECT_FALSE(result.hasError) << ocitest::levelTexts(result).toStdString();
        EXPECT_EQ(result.columnNames, QStringList({"K", "T"}));
        ASSERT_EQ(result.rows.size(), c.rows);
        for (int i = 0; i < c.rows; ++i) {
            ASSERT_EQ(result.rows[i][0], number(i + 1)) << i;
            ASSERT_EQ(result.rows[i][1], text(QString("row %1").arg(i + 1))) << i;
        }
        // One call per row and one that finds the end.
        EXPECT_EQ(result.calls, c.rows + 1);
        EXPECT_TRUE(result.logContains(QString("%1 Rows Extracted").arg(c.rows)));
        EXPECT_TRUE(result.logContains("2 Columns:\nSELECT K, T FROM nums ORDER BY K"));
    }
}

TEST(ReaderRun, StatementWithoutOutputIsCommitted)
{
    ocitest::Database db("CREATE TABLE t (k NUMBER(3));\n");
    ActionHarness h;
    auto r = ocitest::reader(&h.params, db, "INSERT INTO t VALUES (7)");
    r->mode = 1;
    const RunResult result = h.run(r.get());
    EXPECT_FALSE(result.hasError) << ocitest::levelTexts(result).toStdString();
    EXPECT_TRUE(result.rows.isEmpty());
    EXPECT_TRUE(result.logContains("No output\nINSERT INTO t VALUES (7)"));
    // Read after the run through db.run instead of the reader, so the row must have outlived the
    // reader's session.
    EXPECT_EQ(db.run("SELECT k FROM t;"), "7\n");

    auto bad = ocitest::reader(&h.params, db, "INSERT INTO missing VALUES (1)");
    bad->mode = 1;
    const RunResult failed = h.run(bad.get());
    EXPECT_TRUE(failed.hasError);
    EXPECT_EQ(failed.runStatus, int(GlobalParameters::Failed));
    const QStringList errors = failed.logTexts(1);
    ASSERT_EQ(errors.size(), 1);
    // The 2 in brackets belongs to a statement run with mode 1; the failing SELECT in
    // LoginAndStatementFailures, which leaves mode alone, reports 1.
    EXPECT_TRUE(errors[0].startsWith("OCI FAILED: Cannot execute the SQL code(2): ORA-")) << errors[0].toStdString();
}

TEST(ReaderRun, OneStatementPerInputRowWithStatuses)
{
    ocitest::Database db("CREATE TABLE t (k NUMBER(3) PRIMARY KEY);\n");
    ActionHarness h;
    // Row b has no SQL and row c repeats the key of row a, so the four rows cover a success, an
    // empty statement, a refused one and a success after the refusal.
    h.setInput({textColumn("id"), textColumn("sql")},
               {{text("a"), text("INSERT INTO t VALUES (1)")},
                {text("b"), text("")},
                {text("c"), text("INSERT INTO t VALUES (1)")},
                {text("d"), text("INSERT INTO t VALUES (2)")}});
    auto r = ocitest::reader(&h.params, db, QString());
    r->mode = 2;
    const RunResult result = h.run(r.get());
    ASSERT_EQ(result.trap, QString());
    // A refused statement in this mode costs its own row only: the level 1 line is logged, yet
    // hasError stays false and row d is still executed.
    EXPECT_FALSE(result.hasError) << ocitest::levelTexts(result).toStdString();
    EXPECT_EQ(result.columnNames, QStringList({"id", "sql", "_OracleStatus"}));
    EXPECT_EQ(result.metaTypes, QVector<int>({-1, -1, 75}));
    ASSERT_EQ(result.rows.size(), 4);
    // _OracleStatus is 0 for a statement that ran, 1 for an empty one and 3 for one the database
    // refused.
    EXPECT_EQ(result.rows[0][2], integer(0));
    EXPECT_EQ(result.rows[1][2], integer(1));
    EXPECT_EQ(result.rows[2][2], integer(3));
    EXPECT_EQ(result.rows[3][2], integer(0));
    EXPECT_EQ(result.rows[3][0], text("d"));
    const QStringList errors = result.logTexts(1);
    ASSERT_EQ(errors.size(), 1);
    // Rows are counted from 0 in this message: row 2 is the third input row, c.
    EXPECT_TRUE(errors[0].startsWith("OCI Error on row 2: ORA-00001")) << errors[0].toStdString();
    EXPECT_EQ(db.run("SELECT k FROM t ORDER BY k;"), "1\n2\n");
}

TEST(ReaderRun, PerRowErrorsAreReportedFiftyTimes)
{
    ocitest::Database db("CREATE TABLE t (k NUMBER(3) PRIMARY KEY);\nINSERT INTO t VALUES (1);\n");
    QVector<Row> rows;
    for (int i = 0; i < 60; ++i)
        rows.append({text("INSERT INTO t VALUES (1)")});
    ActionHarness h;
    h.setInput({textColumn("sql")}, rows);
    auto r = ocitest::reader(&h.params, db, QString());
    r->mode = 3;
    const RunResult result = h.run(r.get());
    ASSERT_EQ(result.rows.size(), 60);
    EXPECT_EQ(result.rows[59][1], integer(3));
    const QStringList errors = result.logTexts(1);
    // 50 messages for rows 0 to 49 plus the closing notice make 51. Rows 50 to 59 add no line,
    // though the last row still carries status 3.
    ASSERT_EQ(errors.size(), 51);
    EXPECT_TRUE(errors[49].startsWith("OCI Error on row 49: ")) << errors[49].toStdString();
    EXPECT_EQ(errors[50], "Some More errors won't be reported");
}

TEST(ReaderRun, PerRowModeNeedsItsSqlColumn)
{
    ocitest::Database db;
    ActionHarness h;
    h.setInput({textColumn("other")}, {{text("x")}});
    auto r = ocitest::reader(&h.params, db, QString());
    r->mode = 2;
    r->SQLCol = "statement";
    const RunResult result = h.run(r.get());
    EXPECT_TRUE(result.hasError);
    EXPECT_EQ(result.logTexts(1), QStringList("Column 'statement' with SQL code to execute not found"));
}

TEST(ReaderRun, LoginAndStatementFailures)
{
    ocitest::Database db("CREATE TABLE t (k NUMBER(3));\n");
    ActionHarness h;
    auto wrong = ocitest::reader(&h.params, db, "SELECT k FROM t");
    wrong->connection.password = "wrong";
    RunResult result = h.run(wrong.get());
    EXPECT_TRUE(result.hasError);
    QStringList errors = result.logTexts(1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("OCI FAILED: Could not authenticate you(1): ORA-01017")) << errors[0].toStdString();
    // The same reader runs again, now without a password, which Oracle tells apart from a wrong
    // one: ORA-01005 instead of ORA-01017.
    wrong->connection.password = "";
    result = h.run(wrong.get());
    EXPECT_EQ(result.logTexts(1), QStringList("OCI FAILED: Could not authenticate you(1): ORA-01005: null password "
                                              "given; logon denied\n"));

    // A wrong login leaves OCI usable.
    auto missing = ocitest::reader(&h.params, db, "SELECT k FROM missing_table");
    result = h.run(missing.get());
    errors = result.logTexts(1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("OCI FAILED: Cannot execute the SQL code(1): ORA-")) << errors[0].toStdString();

    // An empty statement is still sent, and refused.
    auto empty = ocitest::reader(&h.params, db, "");
    result = h.run(empty.get());
    EXPECT_TRUE(result.hasError);
    EXPECT_EQ(result.logTexts(1).size(), 1) << ocitest::levelTexts(result).toStdString();

    // Four failed runs on this harness come before this one, which must not inherit their error
    // state.
    auto fine = ocitest::reader(&h.params, db, "SELECT k FROM t");
    result = h.run(fine.get());
    EXPECT_FALSE(result.hasError) << ocitest::levelTexts(result).toStdString();
}

TEST(ReaderRun, VariablesInSettingsAndDebugLine)
{
    ocitest::Database db("CREATE TABLE t (k NUMBER(3));\nINSERT INTO t VALUES (5);\n");
    ActionHarness h;
    h.params.variables.insert("DB", db.path);
    h.params.variables.insert("TABLE", "t");
    auto r = ocitest::reader(&h.params, db, "SELECT k FROM ${TABLE}");
    // Both settings hold placeholders: the connection reaches the database only if ${DB} becomes
    // db.path, and the query runs only if ${TABLE} becomes t.
    r->connection.connString = "${DB}";
    r->debug = true;
    const RunResult result = h.run(r.get());
    ASSERT_EQ(result.rows.size(), 1) << ocitest::levelTexts(result).toStdString();
    // Without numIsFloat set here, the NUMBER arrives as text.
    EXPECT_EQ(result.rows[0][0], text("5"));
    // The debug text shows the statement after substitution, not the ${TABLE} form.
    EXPECT_EQ(result.logTexts(4), QStringList("About to execute using OCI:\nSELECT k FROM t\n"));
}

TEST(ReaderRun, AValueThatCannotBeReadFailsTheRun)
{
    // One character more than the 8001 named in the CLOB message.
    const QString clob = QString("x").repeated(8002);
    struct Case {
        const char* guards;
        QString schema;
        QString sql;
        int rowBuffer;
        // A failed fetch loses its whole block: at 1000 rows per block the bad third row keeps
        // rows 1 and 2 back too (0 passed on), while one row per fetch lets both through (2). A
        // value that is too long is noticed row by row, so the short CLOB in row 1 still passes
        // (1).
        int rowsPassedOn;
        // "after row N" counts the rows passed on, so it can be 0; "in row N" names the offending
        // row itself, counted from 1.
        QString message; // the start of the one error
    };
    // The schemas rely on SQLite keeping text such as 'not a number' in a NUMBER column, so the
    // fault appears at the fetch and not at the INSERT. The RAW value has 10 bytes against the 8
    // in its message.
    const Case cases[] = {
        {"number column holding text", "CREATE TABLE t (k NUMBER(10), v NUMBER(10));\n"
                                       "INSERT INTO t VALUES (1, 10);\nINSERT INTO t VALUES (2, 20);\n"
                                       "INSERT INTO t VALUES (3, 'not a number');\nINSERT INTO t VALUES (4, 40);\n",
         "SELECT K, V FROM t ORDER BY k", 1000, 0, "OCI FAILED: Cannot fetch the rows after row 0: ORA-01722"},
        {"the same, one row per fetch", "CREATE TABLE t (k NUMBER(10), v NUMBER(10));\n"
                                        "INSERT INTO t VALUES (1, 10);\nINSERT INTO t VALUES (2, 20);\n"
                                        "INSERT INTO t VALUES (3, 'not a number');\n",
         "SELECT K, V FROM t ORDER BY k", 1, 2, "OCI FAILED: Cannot fetch the rows after row 2: ORA-01722"},
        {"date column holding text in row 2", "CREATE TABLE t (k NUMBER(10), v DATE);\n"
                                              "INSERT INTO t VALUES (1, '2024-01-02 03:04:05');\n"
                                              "INSERT INTO t VALUES (2, 'soon');\n",
         "SELECT K, V FROM t ORDER BY k", 1, 1, "OCI FAILED: Cannot fetch the rows after row 1: ORA-01861"},
        {"CLOB longer than its define", "CREATE TABLE t (k NUMBER(10), V CLOB);\n"
                                        "INSERT INTO t VALUES (1, 'short');\n"
                                        "INSERT INTO t VALUES (2, '" + clob + "');\n",
         "SELECT K, V FROM t ORDER BY k", 1000, 1,
         "The value of column 'V' in row 2 is longer than the 8001 characters this action can read"},
        {"RAW longer than its declared size", "CREATE TABLE t (k NUMBER(10), V RAW(2));\n"
                                              "INSERT INTO t VALUES (1, X'00112233445566778899');\n",
         "SELECT K, V FROM t ORDER BY k", 1000, 0,
         "The value of column 'V' in row 1 is longer than the 8 bytes this action can read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guards);
        ocitest::Database db(c.schema);
        ActionHarness h;
        auto r = ocitest::reader(&h.params, db, c.sql, c.rowBuffer);
        r->numIsFloat = true; // numbers are fetched as numbers
        const RunResult result = h.run(r.get());
        ASSERT_EQ(result.trap, QString());
        EXPECT_TRUE(result.hasError);
        EXPECT_EQ(result.runStatus, int(GlobalParameters::Failed));
        EXPECT_EQ(result.rows.size(), c.rowsPassedOn);
        const QStringList errors = result.logTexts(1);
        ASSERT_EQ(errors.size(), 1) << ocitest::levelTexts(result).toStdString();
        EXPECT_TRUE(errors[0].startsWith(c.message)) << errors[0].toStdString();
    }
}
