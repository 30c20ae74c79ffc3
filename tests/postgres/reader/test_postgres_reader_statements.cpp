// What the reader sends the server, read back from the server's statement
// log: the SQL as written for text results; for binary results a binary COPY
// of the query, wrapped so that columns without a binary decoder come as the
// server's text.
#include "postgres/reader_fixture.h"
#include "postgres/test_postgres_writer_server.h"

using namespace harness;

namespace {

class ReaderStatements : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_PG_SERVER(); }

    QStringList sent(const QString& sql, int operation, bool binary, RunResult* result = nullptr)
    {
        const pgwtest::Role& role = pgwtest::role("dravik_reader_sent");
        auto r = pgtest::makeReader(&h.params, sql, operation, binary);
        r->login = role.name;
        r->password = role.password;
        pgwtest::ServerLog log;
        const RunResult got = h.run(r.get());
        EXPECT_FALSE(got.hasError) << pgtest::levelTexts(got).toStdString();
        if (result)
            *result = got;
        // The connection's own setting first is not the statement's.
        QStringList statements = log.statements();
        statements.removeAll(QStringLiteral("set client_encoding to 'UTF8'"));
        return statements;
    }

    ActionHarness h;
};

} // namespace

TEST_F(ReaderStatements, TextResultsSendTheStatementAsWritten)
{
    const QString sql = "SELECT '${NOT_A_VARIABLE}' AS v, interval '1 day' AS d ; ";
    for (int operation : {0, 1}) {
        SCOPED_TRACE(operation);
        RunResult r;
        EXPECT_EQ(sent(sql, operation, false, &r), QStringList(sql));
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_EQ(r.rows[0], Row({text("${NOT_A_VARIABLE}"), text("1 day")}));
    }
}

TEST_F(ReaderStatements, BinaryResultsOfAQueryComeThroughACopy)
{
    for (int operation : {0, 1}) {
        SCOPED_TRACE(operation);
        RunResult r;
        const QStringList statements = sent("SELECT 1::int4 AS \"n\", interval '1 day' AS d;", operation, true, &r);
        EXPECT_EQ(statements,
                  QStringList("COPY (WITH dravik_result(c1, c2) AS (\nSELECT 1::int4 AS \"n\", interval '1 day' AS d\n) "
                              "SELECT dravik_result.c1 AS \"n\", CASE WHEN pg_catalog.num_nulls(dravik_result.c2) "
                              "OPERATOR(pg_catalog.=) 0 THEN pg_catalog.concat(dravik_result.c2) END AS \"d\" "
                              "FROM dravik_result\n) TO STDOUT (FORMAT binary)"));
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_EQ(r.rows[0], Row({number(1), text("1 day")}));
    }
    // A statement that is no query runs as written.
    EXPECT_EQ(sent("SHOW DateStyle", 0, true), QStringList("SHOW DateStyle"));
}
