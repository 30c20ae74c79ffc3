// Oracle's limit of 1,000 columns in a table, a view and a select list, with
// SQLite's own, higher limit behind it.
#include "oci_client.h"

#include <QStringList>

using namespace ocitest;

namespace {

// "c1 NUMBER, c2 NUMBER, ..." or "1 c1, 1 c2, ..." for n columns.
QString columnList(int n, const char* pattern)
{
    QStringList list;
    // Counting from 1 makes the last name carry n: w1000 ends in c1000, so the c1001 added to it
    // later is a new name and not a duplicate.
    for (int i = 1; i <= n; ++i)
        list << QString(pattern).arg(i);
    return list.join(", ");
}

} // namespace

// The cases share one session and depend on their order: the last one widens the w1000 that the
// fifth one created, and would fail for another reason if it ran first.
TEST(OciColumnLimits, MoreThanAThousandColumnsAreRefused)
{
    // A non-empty table names the object to look up afterwards; "" skips that check.
    struct Case { const char* guards; QString sql; bool refused; const char* table; };
    const Case cases[] = {
        {"a select list of 1,000 columns", "SELECT " + columnList(1000, "%1") + " FROM dual", false, ""},
        {"a select list of 1,001 columns", "SELECT " + columnList(1001, "%1") + " FROM dual", true, ""},
        {"a select list beyond SQLite's 2,000", "SELECT " + columnList(2001, "%1") + " FROM dual", true, ""},
        {"a star over two tables of 600", "SELECT * FROM w600 a, w600 b", true, ""},
        {"a table of 1,000 columns", "CREATE TABLE w1000 (" + columnList(1000, "c%1 NUMBER") + ")", false, "w1000"},
        {"a table of 1,001 columns", "CREATE TABLE w1001 (" + columnList(1001, "c%1 NUMBER") + ")", true, "w1001"},
        {"a table beyond SQLite's 2,000", "CREATE TABLE w2001 (" + columnList(2001, "c%1 NUMBER") + ")", true,
         "w2001"},
        {"a table made from a query of 1,001 columns",
         "CREATE TABLE copied AS SELECT " + columnList(1001, "1 c%1") + " FROM dual", true, "copied"},
        {"a view of 1,200 columns", "CREATE VIEW v1200 AS SELECT * FROM w600 a, w600 b", true, "v1200"},
        {"a table widened to 1,001 columns", "ALTER TABLE w1000 ADD c1001 NUMBER", true, ""},
    };
    // Joining w600 with itself gives 1,200 columns, over Oracle's limit but under SQLite's 2,000,
    // so SQLite alone would let it through.
    Session s("CREATE TABLE w600 (" + columnList(600, "c%1 NUMBER") + ");");
    ASSERT_TRUE(s.open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guards);
        const bool query = c.sql.startsWith("SELECT");
        ASSERT_EQ(s.prepare(c.sql), OCI_SUCCESS);
        // With 0 iterations a query is executed without fetching into defined buffers; any other
        // statement needs 1 to run once.
        const sword r = oci().OCIStmtExecute(s.svc, s.stmt, s.err, query ? 0 : 1, 0, nullptr, nullptr, OCI_DEFAULT);
        if (c.refused) {
            EXPECT_EQ(r, OCI_ERROR);
            EXPECT_EQ(s.error(), "ORA-01792: maximum number of columns in a table or view is 1000");
        } else {
            EXPECT_EQ(r, OCI_SUCCESS) << s.error().toStdString();
        }
        // A refused CREATE must leave nothing behind in the schema, and an accepted one exactly
        // one entry.
        if (*c.table)
            EXPECT_EQ(s.shell(QString("SELECT count(*) FROM sqlite_master WHERE name = '%1'").arg(c.table)),
                      c.refused ? "0" : "1");
    }
    // The refused widening left the table as it was.
    EXPECT_EQ(s.shell("SELECT count(*) FROM pragma_table_info('W1000')"), "1000");
}
