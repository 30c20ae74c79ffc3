// What dravik-run writes for the reader's results: an empty result is still
// a CSV file with its header line, which dravik-run can read back as input.
#include "postgres/pg_test_server.h"
#include "postgres/reader/reader_document.h"

#include "tools/dravik_run_process.h"

#include <gtest/gtest.h>

TEST(ReaderOutputFile, AnEmptyResultGivesItsHeaderLine)
{
    REQUIRE_PG_SERVER();
    const struct {
        const char* guards;
        const char* sql;
        const char* textHeader;
        const char* binaryHeader; // number columns say so
    } cases[] = {
        {"no rows", "SELECT 1::int4 AS id, 'x'::text AS name, 1.5::float8 AS f WHERE false", "id,name,f\n",
         "id:number,name,f:number\n"},
        {"a type asked for in text", "SELECT 1 AS id, interval '1 day' AS span FROM pg_class WHERE false",
         "id,span\n", "id:number,span\n"},
        {"an empty table", "SELECT relname AS \"a,b\", relkind = 'r' AS t FROM pg_class LIMIT 0",
         "\"a,b\",t:integer\n", "\"a,b\",t:integer\n"},
    };
    for (const auto& c : cases) {
        for (int operation : {0, 1}) {
            for (bool binary : {false, true}) {
                SCOPED_TRACE(QString("%1, operation %2, binary %3").arg(c.guards).arg(operation).arg(binary).toStdString());
                dravikrun::Workspace ws;
                ws.write("read.xml", readerDocument(c.sql, operation, binary));
                const dravikrun::Result r = ws.run({"--log-level", "2", "-o", "out.csv", "read.xml"});
                EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();
                const QString header = QString::fromUtf8(binary ? c.binaryHeader : c.textHeader);
                EXPECT_EQ(QString::fromUtf8(ws.read("out.csv")), header);
                // The file is input dravik-run takes.
                ws.write("empty.xml", dravikrun::emptyDocument());
                const dravikrun::Result back = ws.run({"-i", "out.csv", "empty.xml"});
                EXPECT_EQ(back.exitCode, 0) << back.errText().toStdString();
                EXPECT_EQ(QString::fromUtf8(back.out), header);
            }
        }
    }
}

// A statement without result columns (a command) writes nothing.
TEST(ReaderOutputFile, ACommandWritesNoHeader)
{
    REQUIRE_PG_SERVER();
    dravikrun::Workspace ws;
    ws.write("read.xml", readerDocument("SET search_path = public", 0, false));
    const dravikrun::Result r = ws.run({"-o", "out.csv", "read.xml"});
    EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();
    EXPECT_EQ(QString::fromUtf8(ws.read("out.csv")), QString());
}
