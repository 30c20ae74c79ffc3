// The reader's output column names are the names Oracle describes the query
// by, and its failed queries log Oracle's texts for unknown names and for too
// many columns.
#include "oracle/oci_test_db.h"

#include "support/qt_printers.h"

#include <QStringList>

using namespace harness;

namespace {

// Both tests run queries through an OracleReader against this schema, whose tables mix quoted and
// unquoted names because the letter case of a name depends on the quotes. One test checks the
// column names of queries that succeed, the other the exact error logged by queries that fail.
// Each table holds one row, so every successful query here returns exactly one.
const char kSchema[] = "CREATE TABLE nums (k NUMBER(10), t VARCHAR2(20));\n"
                       "INSERT INTO nums VALUES (1, 'one');\n"
                       "CREATE TABLE \"Mixed\" (\"id\" NUMBER(10), \"Name\" VARCHAR2(20), plain NUMBER(10));\n"
                       "INSERT INTO \"Mixed\" VALUES (1, 'a', 2);\n";

RunResult read(const ocitest::Database& db, const QString& sql)
{
    // A fresh harness for each query keeps the log and rows of one case out of the next. It is
    // declared before the reader, which was given a pointer to its params, so the reader is
    // destroyed first.
    ActionHarness h;
    auto r = ocitest::reader(&h.params, db, sql);
    return h.run(r.get());
}

} // namespace

TEST(ReaderNames, OutputColumnsAreNamedAsOracleDescribesThem)
{
    struct Case { const char* guards; const char* sql; QStringList names; };
    // Unquoted names and aliases come back in upper case and quoted ones unchanged. An expression
    // is named by its own text, upper-cased and without blanks: "max(k) + 1" becomes "MAX(K)+1".
    const Case cases[] = {
        {"columns created without quotes, in upper case", "SELECT k, T FROM nums", {"K", "T"}},
        {"columns created with quotes, as created", "SELECT \"id\", \"Name\", plain FROM \"Mixed\"",
         {"id", "Name", "PLAIN"}},
        {"a star", "SELECT * FROM \"Mixed\"", {"id", "Name", "PLAIN"}},
        {"aliases, unquoted and quoted", "SELECT k AS key_no, t \"Text\" FROM nums", {"KEY_NO", "Text"}},
        {"expressions by their text", "SELECT count(*), max(k) + 1 FROM nums", {"COUNT(*)", "MAX(K)+1"}},
    };
    ocitest::Database db(kSchema);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guards);
        const RunResult result = read(db, c.sql);
        ASSERT_EQ(result.trap, QString());
        EXPECT_FALSE(result.hasError) << ocitest::levelTexts(result).toStdString();
        EXPECT_EQ(result.columnNames, c.names) << c.sql;
        EXPECT_EQ(result.rows.size(), 1);
    }
}

TEST(ReaderNames, QueriesOracleRefusesLogItsText)
{
    QStringList many;
    // The numbers 1 to 1001 become the select list, one column more than the limit of 1000.
    for (int i = 1; i <= 1001; ++i)
        many << QString::number(i);
    struct Case { const char* guards; QString sql; QString error; };
    const Case cases[] = {
        {"an unknown unquoted column, upper-cased", "SELECT k, ghost FROM nums",
         "ORA-00904: \"GHOST\": invalid identifier"},
        {"an unknown quoted column, as written", "SELECT \"ghost\" FROM nums",
         "ORA-00904: \"ghost\": invalid identifier"},
        {"a quoted name in the wrong case", "SELECT \"name\" FROM \"Mixed\"",
         "ORA-00904: \"name\": invalid identifier"},
        {"more than 1,000 columns", "SELECT " + many.join(",") + " FROM dual",
         "ORA-01792: maximum number of columns in a table or view is 1000"},
    };
    ocitest::Database db(kSchema);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guards);
        const RunResult result = read(db, c.sql);
        ASSERT_EQ(result.trap, QString());
        EXPECT_TRUE(result.hasError);
        EXPECT_EQ(result.runStatus, int(GlobalParameters::Failed));
        // The whole list of level 1 texts is compared, so a second message at that level fails the
        // case just as a wrong text does.
        EXPECT_EQ(result.logTexts(1), QStringList({"OCI FAILED: Cannot execute the SQL code(1): " + c.error + "\n"}));
        EXPECT_TRUE(result.rows.isEmpty());
    }
}
