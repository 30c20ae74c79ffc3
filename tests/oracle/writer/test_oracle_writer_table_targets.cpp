// upsertOCI with a database link or a partition as its table: the setting is
// taken, the columns are described through the same target, and what the
// server answers (here the stand-in, which has no links and no partitioned
// tables) fails the run naming the table, with nothing written.
#include "oracle/oci_test_db.h"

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
