// A block refused for a reason no smaller block can cure (a read-only
// session, no privilege for the table) ends the run with the server's
// message in errorMode 1 too: its rows are not sent again in parts.
#include "postgres/test_postgres_writer_server.h"

#include <gtest/gtest.h>

using namespace harness;

namespace {

// The role whose table it may read but not write.
const pgwtest::Role& me() { return pgwtest::role("pgw_incurable"); }

// A second role with the right to write, whose sessions are read-only.
const pgwtest::Role& readOnly()
{
    static const pgwtest::Role r = [] {
        const QString schema = me().name;
        pgwtest::Role made{schema + "_ro", QUuid::createUuid().toString(QUuid::Id128)};
        pgwtest::adminSql(QString("DROP ROLE IF EXISTS %1; CREATE ROLE %1 LOGIN PASSWORD '%2'; "
                                  "GRANT USAGE ON SCHEMA %3 TO %1; ALTER ROLE %1 SET search_path = %3; "
                                  "ALTER ROLE %1 SET log_statement = 'all'; "
                                  "ALTER ROLE %1 SET default_transaction_read_only = on")
                              .arg(made.name, made.password, schema));
        return made;
    }();
    return r;
}

QVector<Row> rows(int n)
{
    QVector<Row> r;
    for (int i = 1; i <= n; ++i)
        r.append({integer(uint32_t(i)), text(QString("row %1").arg(i))});
    return r;
}

std::string logOf(const RunResult& r)
{
    QString all;
    for (const LogLine& l : r.log)
        all += QString::number(l.level) + ": " + l.text + "\n";
    return all.toStdString();
}

} // namespace

TEST(WriterIncurableRefusals, EndTheRunWithoutRowByRowRetries)
{
    REQUIRE_PG_SERVER();
    const QString schema = me().name;
    const struct {
        const char* name;
        bool readOnlySession; // else: no privilege to insert
        int operation;
        int block;
        const char* serverSays;
    } cases[] = {
        {"read-only, COPY", true, 0, 50, "read-only transaction"},
        {"read-only, prepared blocks", true, 2, 50, "read-only transaction"},
        {"read-only, prepared rows", true, 2, 1, "read-only transaction"},
        {"read-only, text batches", true, 3, 50, "read-only transaction"},
        {"read-only, text updates", true, 5, 50, "read-only transaction"},
        {"permission denied, COPY", false, 0, 50, "permission denied for table"},
        {"permission denied, prepared blocks", false, 2, 50, "permission denied for table"},
        {"permission denied, prepared rows", false, 2, 1, "permission denied for table"},
        {"permission denied, text batches", false, 3, 50, "permission denied for table"},
        {"permission denied, text updates", false, 5, 50, "permission denied for table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The table belongs to another role: the writers may read it only,
        // or (the read-only role) write it in sessions that cannot write.
        pgwtest::adminSql(QString("DROP TABLE IF EXISTS %1.shut; CREATE TABLE %1.shut (id int PRIMARY KEY, name text); "
                                  "INSERT INTO %1.shut SELECT g, 'old' FROM generate_series(1, 200) g; "
                                  "GRANT SELECT ON %1.shut TO %1; GRANT ALL ON %1.shut TO %2")
                              .arg(schema, readOnly().name));
        ActionHarness h;
        const pgwtest::Role& who = c.readOnlySession ? readOnly() : me();
        auto w = pgwtest::makeWriter(who, &h.params,
                                     QString("table='%1.shut' operation='%2' rowSetBufferSize='%3'")
                                         .arg(schema)
                                         .arg(c.operation)
                                         .arg(c.block),
                                     {"id"});
        h.setInput({integerColumn("id"), textColumn("name")}, rows(200));
        pgwtest::ServerLog log;
        const RunResult r = h.run(w.get());

        EXPECT_TRUE(r.hasError);
        EXPECT_EQ(r.runStatus, GlobalParameters::Failed);
        EXPECT_EQ(r.logTexts(1).size(), 1) << logOf(r);
        EXPECT_TRUE(r.logTexts(1).value(0).contains(c.serverSays)) << logOf(r);
        EXPECT_TRUE(r.logTexts(2).isEmpty()) << "no row is reported refused: " << logOf(r);
        EXPECT_FALSE(pgwtest::statuses(r).contains("OK"));
        // One statement took rows: none was sent again.
        int writes = 0;
        for (const QString& s : log.statements())
            if (s.contains("shut") && !s.startsWith("SELECT"))
                ++writes;
        EXPECT_EQ(writes, 1) << log.statements().join("\n").toStdString();
        EXPECT_EQ(pgwtest::adminSql(QString("SELECT count(*) FILTER (WHERE name <> 'old') FROM %1.shut").arg(schema)),
                  "0");
    }
}
