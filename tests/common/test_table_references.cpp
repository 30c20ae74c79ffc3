// The table settings each writer takes as a table reference: what each
// server's grammar has for an insert, update or delete target (Oracle:
// [schema.]table[@dblink] or with PARTITION (p) / SUBPARTITION (p);
// PostgreSQL: [[database.]schema.]table; ClickHouse: [db.]table), plain or
// quoted; never text that ends the statement, opens a comment or adds a
// clause.
#include "clickhouse/clickhouse_names.h"
#include "oracle/writer/table_reference.h"
#include "postgres/writer/writer_statements.h"

#include <gtest/gtest.h>

namespace {

enum Accepted { No = 0, Yes = 1 };

struct Case {
    const char* table;
    Accepted oracle, postgres, clickhouse;
};

// One row a setting, with what each writer makes of it.
const Case kCases[] = {
    // Plain and qualified names.
    {"victim", Yes, Yes, Yes},
    {"  scott.victim ", Yes, Yes, Yes},
    {"scott . victim", Yes, Yes, No},
    {"db . scott . victim", No, Yes, No},
    {"_t1", No, Yes, Yes},
    {"T$1#x", Yes, No, No},
    {"T$2", Yes, Yes, No},
    {"\u00e9t\u00e9", Yes, Yes, No},
    {"1abc", No, No, No},
    // Quoted names.
    {"\"Mixed Case\".\"a.b\"", Yes, Yes, Yes},
    {"\"; DROP TABLE x; --\"", Yes, Yes, Yes},
    {"`db`.`t`", No, No, Yes},
    {"\"a\"\"b\"", No, Yes, Yes},
    {"\"\"", No, No, No},
    {"\"open", No, No, No},
    // Oracle's database links and partitions.
    {"victim@remote", Yes, No, No},
    {"T1@REMOTE", Yes, No, No},
    {"scott.victim@sales.example.com", Yes, No, No},
    {"victim@remote@hr_link", Yes, No, No},
    {"\"Odd\"@\"Link\"", Yes, No, No},
    {"T1 PARTITION (P1)", Yes, No, No},
    {"scott.t1 partition(\"p 1\")", Yes, No, No},
    {"T1 SUBPARTITION ( SP1 )", Yes, No, No},
    {"victim@", No, No, No},
    {"victim@remote.", No, No, No},
    {"victim@remote PARTITION (P1)", No, No, No},
    {"T1 PARTITION (P1) PARTITION (P2)", No, No, No},
    {"T1 PARTITION ()", No, No, No},
    {"T1 PARTITION (P1, P2)", No, No, No},
    {"T1 PARTITION FOR (1)", No, No, No},
    {"T1 PARTITION P1", No, No, No},
    {"T1 PARTITION (P1", No, No, No},
    {"T1 PARTITIONS (P1)", No, No, No},
    // Text that ends the statement, opens a comment or adds a clause.
    {"", No, No, No},
    {" ", No, No, No},
    {"victim WHERE \"id\"=:1 OR 1=1 --", No, No, No},
    {"victim; DROP TABLE x", No, No, No},
    {"T1 PARTITION (P1); DELETE FROM x", No, No, No},
    {"T1 PARTITION (P1) WHERE 1=1", No, No, No},
    {"victim@remote WHERE 1=1", No, No, No},
    {"victim@remote--", No, No, No},
    {"victim@remote/**/", No, No, No},
    {"a.b.c.d", No, No, No},
    {"a.", No, No, No},
    {".a", No, No, No},
    {"s..t", No, No, No},
    {"victim--", No, No, No},
    {"victim/**/", No, No, No},
    {"t /* c */", No, No, No},
    {"(SELECT 1 FROM dual)", No, No, No},
    {"t(x)", No, No, No},
    {"t, u", No, No, No},
    {"t u", No, No, No},
    {"t'", No, No, No},
    {"t\"x\"", No, No, No},
    {"ONLY t", No, No, No},
    {"t AS x", No, No, No},
};

TEST(TableReferences, EachWriterTakesWhatItsServerTakesAsATarget)
{
    for (const Case& c : kCases) {
        const QString table = QString::fromUtf8(c.table);
        EXPECT_EQ(isOracleTableReference(table), bool(c.oracle)) << "Oracle: " << c.table;
        EXPECT_EQ(pgwriter::isTableReference(table), bool(c.postgres)) << "PostgreSQL: " << c.table;
        EXPECT_EQ(isTableReference(table), bool(c.clickhouse)) << "ClickHouse: " << c.table;
    }
}

TEST(TableReferences, ANulInAQuotedNameIsNoName)
{
    const QString table = QString("\"a") + QChar(0) + QString("b\"");
    EXPECT_FALSE(isOracleTableReference(table));
    EXPECT_FALSE(pgwriter::isTableReference(table));
    EXPECT_FALSE(isOracleTableReference(QString("t@\"a") + QChar(0) + QString("\"")));
    EXPECT_FALSE(isOracleTableReference(QString("t PARTITION (\"a") + QChar(0) + QString("\")")));
}

} // namespace
