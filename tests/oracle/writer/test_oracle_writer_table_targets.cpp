// upsertOCI with a database link or a partition as its table: the setting is
// taken, the columns are described through the same target, and what the
// server answers (here the stand-in, which has no links and no partitioned
// tables) fails the run naming the table, with nothing written.
#include "oracle/oci_test_db.h"
#include "oracle/writer/writer_plan.h"

#include "support/qt_printers.h"

using namespace harness;

TEST(WriterTableTargets, LinksAndPartitionsReachTheServer)
{
    struct Case {
        const char* table;
        int operation;
        const char* error;
    };
    const Case cases[] = {
        {"victim@remote", 0, "ORA-02019: connection description for remote database not found\n"},
        {"T1@REMOTE.EXAMPLE.COM", 1, "ORA-02019: connection description for remote database not found\n"},
        {"victim PARTITION (P1)", 0, "ORA-14501: object is not partitioned\n"},
        {"VICTIM SUBPARTITION (\"sp\")", 2, "ORA-14501: object is not partitioned\n"},
        {"ghost PARTITION (P1)", 0, "ORA-00942: table or view does not exist\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        ocitest::Database db("CREATE TABLE victim (\"id\" NUMBER(10), \"name\" VARCHAR2(20));\n"
                             "INSERT INTO victim VALUES (1, 'a');\n");
        ActionHarness h;
        h.setInput({integerColumn("id"), textColumn("name")}, {{integer(1), text("x")}});
        auto w = ocitest::writer(&h.params, db, c.table, c.operation);
        w->keyCols = QStringList{"id"};
        const RunResult result = h.run(w.get());
        EXPECT_TRUE(result.hasError);
        EXPECT_EQ(result.runStatus, int(GlobalParameters::Failed));
        EXPECT_EQ(result.logTexts(1), QStringList(QString("OCI FAILED: SQL describe: Cannot describe table '")
                                                  + c.table + "': " + c.error));
        EXPECT_EQ(db.run("SELECT \"id\", \"name\" FROM victim;"), "1|a\n");
    }
}

// What Oracle is sent for such a table: the describe and each statement name
// it as written, which Oracle takes for a link and a partition alike.
TEST(WriterTableTargets, TheStatementsNameTheTargetAsWritten)
{
    WriterPlan plan;
    plan.columns.resize(2);
    plan.columns[0].name = "name";
    plan.columns[0].placeholder = 1;
    plan.columns[1].name = "id";
    plan.columns[1].placeholder = 2;
    plan.nonKeyCount = 1;
    const DateFormats formats{"YYYYMMDD", "YYYYMMDD HH24:MI:SS", "HH24:MI:SS", 0};
    for (const QString table : {QString("scott.victim@sales.example.com"), QString("victim PARTITION (P1)")}) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(describeQuery(plan, table), "SELECT \"name\",\"id\" FROM " + table);
        EXPECT_EQ(generatedStatement(0, plan, table, formats),
                  "INSERT INTO " + table + " (\"name\",\"id\") VALUES (:1,:2)");
        EXPECT_EQ(generatedStatement(1, plan, table, formats),
                  "UPDATE " + table + " SET \"name\"=:1 WHERE ((\"id\"=:2))");
        // A delete's columns are all keys.
        EXPECT_EQ(generatedStatement(2, plan, table, formats),
                  "DELETE FROM " + table + " WHERE ((\"name\"=:1)AND(\"id\"=:2))");
    }
}
