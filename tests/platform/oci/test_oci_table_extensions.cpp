// Database links and partitions after a table name: the stand-in has neither,
// so it raises what Oracle raises for a link it has no description of and for
// a table that is not partitioned, from the execute, for queries and DML;
// the same words elsewhere (a window's PARTITION BY, '@' in a literal) run.
#include "oci_client.h"

#include "support/qt_printers.h"

using namespace ocitest;

namespace {

const char* const kTable = "CREATE TABLE kinds (id NUMBER(10), label VARCHAR2(40));"
                           "INSERT INTO kinds VALUES (1, 'a@b'), (2, 'b');";

TEST(OciTableExtensions, LinksAndPartitionsFailAsOracleFailsThem)
{
    struct Case { const char* sql; const char* error; };
    const Case cases[] = {
        {"SELECT id FROM kinds@remote", "ORA-02019: connection description for remote database not found"},
        {"SELECT id FROM kinds @ remote.example.com", "ORA-02019: connection description for remote database not found"},
        {"INSERT INTO kinds@remote (id) VALUES (:1)", "ORA-02019: connection description for remote database not found"},
        {"UPDATE \"KINDS\"@\"R\" SET id = :1", "ORA-02019: connection description for remote database not found"},
        {"DELETE FROM kinds@remote WHERE id = :1", "ORA-02019: connection description for remote database not found"},
        {"SELECT id FROM kinds PARTITION (p1)", "ORA-14501: object is not partitioned"},
        {"SELECT id FROM kinds SUBPARTITION (sp1)", "ORA-14501: object is not partitioned"},
        {"SELECT id FROM kinds PARTITION FOR (1)", "ORA-14501: object is not partitioned"},
        {"INSERT INTO kinds PARTITION (p1) (id) VALUES (:1)", "ORA-14501: object is not partitioned"},
        {"UPDATE kinds PARTITION (p1) SET id = :1", "ORA-14501: object is not partitioned"},
        {"DELETE FROM \"KINDS\" PARTITION (\"P1\") WHERE id = :1", "ORA-14501: object is not partitioned"},
        {"SELECT id FROM nowhere PARTITION (p1)", "ORA-00942: table or view does not exist"},
    };
    Session s(kTable);
    ASSERT_TRUE(s.open());
    for (const Case& c : cases) {
        ASSERT_EQ(s.prepare(c.sql), OCI_SUCCESS) << c.sql;
        EXPECT_EQ(oci().OCIStmtExecute(s.svc, s.stmt, s.err, 1, 0, nullptr, nullptr, OCI_DESCRIBE_ONLY), OCI_ERROR)
            << c.sql;
        EXPECT_EQ(s.error(), c.error) << c.sql;
    }
    EXPECT_EQ(s.shell("SELECT count(*) FROM kinds;"), "2");
}

TEST(OciTableExtensions, TheSameWordsElsewhereRun)
{
    Session s(kTable);
    ASSERT_TRUE(s.open());
    for (const char* sql : {"SELECT id, row_number() OVER (PARTITION BY label ORDER BY id) FROM kinds",
                            "SELECT id FROM kinds WHERE label = 'a@b'", "SELECT id AS partition FROM kinds"}) {
        ASSERT_EQ(s.prepare(sql), OCI_SUCCESS) << sql;
        EXPECT_EQ(oci().OCIStmtExecute(s.svc, s.stmt, s.err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS)
            << sql << ": " << s.error().toStdString();
    }
}

} // namespace
