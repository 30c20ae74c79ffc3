// upsertOCI settings that must not change what runs: a table setting that is
// no table reference is refused before anything is sent, for every operation
// and for a custom statement (which settings are table references:
// tests/common/test_table_references.cpp); a key the table lacks deletes
// nothing.
#include "oracle/oci_test_db.h"

#include "support/qt_printers.h"

using namespace harness;

TEST(WriterTableReference, ATableSettingHoldingSqlIsRefusedBeforeConnecting)
{
    const QString attack = "victim WHERE \"id\"=:1 OR 1=1 --";
    struct Case {
        const char* guards;
        int operation;
        bool customSql;
    };
    const Case cases[] = {
        {"insert", 0, false}, {"update", 1, false}, {"delete", 2, false}, {"custom statement", 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guards);
        ocitest::Database db("CREATE TABLE victim (\"id\" NUMBER(10), \"name\" VARCHAR2(20));\n"
                             "INSERT INTO victim VALUES (1, 'a');\nINSERT INTO victim VALUES (2, 'b');\n"
                             "INSERT INTO victim VALUES (3, 'c');\n");
        ActionHarness h;
        h.params.variables.insert("TABLE", attack);
        h.setInput({integerColumn("id"), textColumn("name")}, {{integer(99), text("x")}});
        auto w = ocitest::writer(&h.params, db, "${TABLE}", c.operation);
        w->keyCols = QStringList{"id"};
        if (c.customSql) {
            w->autoSQL = false;
            w->SQL = "DELETE FROM victim WHERE \"id\"=:1";
        }
        const RunResult result = h.run(w.get());
        EXPECT_TRUE(result.hasError);
        EXPECT_EQ(result.runStatus, int(GlobalParameters::Failed));
        EXPECT_TRUE(result.rows.isEmpty());
        EXPECT_EQ(result.logTexts(1),
                  QStringList("An error occurred while initializing the Action upsertOracle:\nThe TableName '" + attack
                              + "' is not a table reference: [schema.]table, optionally followed by @dblink or by "
                                "PARTITION (name) or SUBPARTITION (name), each name plain (letters, digits, '_', "
                                "'$', '#') or in double quotes."));
        EXPECT_TRUE(result.logTexts(3).isEmpty()) << ocitest::levelTexts(result).toStdString();
        EXPECT_EQ(db.run("SELECT count(*) FROM victim;"), "3\n");
    }
}

TEST(WriterTableReference, AKeyTheTableLacksDeletesNothing)
{
    ocitest::Database db("CREATE TABLE victim (\"id\" NUMBER(10), \"name\" VARCHAR2(20));\n"
                         "INSERT INTO victim VALUES (1, 'a');\nINSERT INTO victim VALUES (2, 'b');\n");
    ActionHarness h;
    h.setInput({integerColumn("ghost")}, {{integer(1)}});
    auto w = ocitest::writer(&h.params, db, "victim", 2);
    w->keyCols = QStringList{"ghost"};
    const RunResult result = h.run(w.get());
    EXPECT_TRUE(result.hasError);
    EXPECT_EQ(result.logTexts(1),
              QStringList("OCI FAILED: SQL describe: Column not found in table 'victim': ORA-00904: \"ghost\": invalid identifier\n"));
    EXPECT_EQ(db.run("SELECT count(*) FROM victim;"), "2\n");
}
