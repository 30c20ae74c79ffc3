// Each action run again and again in one process, as the host runs a
// document many times: every run gives the same rows, and under the leak
// checker of the sanitizer build nothing of any run is left behind.
#include "clickhouse/clickhouse_test_server.h"
#include "postgres/pg_test_server.h"

#include "clickhouse/reader/clickhouse_reader.h"
#include "clickhouse/writer/clickhouse_writer.h"
#include "cobol/cobol_reader.h"
#include "oracle/reader/oracle_reader.h"
#include "oracle/writer/oracle_writer.h"
#include "postgres/reader/postgres_reader.h"
#include "postgres/writer/postgres_writer.h"
#include "support/action_harness.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace harness;

namespace {

// More than one run, so that a run also starts from whatever the one before it left in the action.
constexpr int kRuns = 3;

// The process id keeps test processes that share one server apart: process 4711 and suffix pg give
// repeated_4711_pg.
QString tableName(const char* suffix)
{
    return QStringLiteral("repeated_%1_%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(suffix));
}

template <class Action>
void connectToPostgres(Action& a)
{
    const pgtest::Server& s = pgtest::server();
    a.host = s.host();
    a.port = s.port();
    a.db = s.db();
    a.login = s.user();
    a.password = s.password();
}

QVector<Row> someRows()
{
    // The null and the non-ASCII text give the writers a missing value and a multi-byte one to
    // handle besides plain data.
    return {{integer(1), text("a")}, {integer(2), null()}, {integer(3), text(QString::fromUtf8("\xc3\xa9t\xc3\xa9"))}};
}

} // namespace

TEST(RepeatedRuns, PostgresReaderInEveryOperation)
{
    REQUIRE_PG_SERVER();
    for (int operation : {0, 1}) {
        for (bool binary : {false, true}) {
            SCOPED_TRACE(QStringLiteral("operation %1, binary %2").arg(operation).arg(binary).toStdString());
            ActionHarness h;
            // One reader serves all kRuns runs of a combination, while each combination starts
            // with a fresh reader and harness.
            PostgresReader reader(XMLNode::emptyNode(), &h.params);
            connectToPostgres(reader);
            reader.operation = operation;
            reader.binary = binary;
            // 500 rows of an integer, a text and a numeric column; the first is 1, x1, 1.5.
            reader.sql = QStringLiteral("select g, 'x' || g as t, g * 1.5 as n from generate_series(1, 500) g");
            for (int run = 0; run < kRuns; ++run) {
                // Set before each run, because a failed run leaves the status at Failed and the
                // same parameters serve the next one.
                h.params.runStatus = GlobalParameters::Running;
                const RunResult r = h.run(&reader);
                // value(0) yields a default entry when the log is empty, so the message can be
                // built in either case.
                ASSERT_FALSE(r.hasError) << r.log.value(0).text.toStdString();
                EXPECT_EQ(r.rows.size(), 500);
                EXPECT_TRUE(r.trap.isEmpty()) << r.trap.toStdString();
            }
        }
    }
}

TEST(RepeatedRuns, PostgresWriterInEveryFamily)
{
    REQUIRE_PG_SERVER();
    const pgtest::Server& s = pgtest::server();
    const QString table = tableName("pg");
    // The primary key would make a second insert of ids 1 to 3 fail, which is why each run empties
    // the table first.
    s.psql("create table " + table + " (id int primary key, t text)");
    // COPY, prepared insert, upsert by key, delete by key.
    for (int operation : {0, 2, 3, 4}) {
        SCOPED_TRACE(operation);
        ActionHarness h;
        h.setInput({integerColumn("id"), textColumn("t")}, someRows());
        PostgresWriter writer(XMLNode::emptyNode(), &h.params);
        connectToPostgres(writer);
        writer.table = table;
        writer.operation = operation;
        writer.rowSetBufferSize = 2;
        writer.keyCols = QStringList{QStringLiteral("id")};
        for (int run = 0; run < kRuns; ++run) {
            s.psql("delete from " + table);
            // Upsert and delete by key need rows to meet: an 'old' row is there for each of the
            // three input keys.
            if (operation >= 3)
                s.psql("insert into " + table + " values (1, 'old'), (2, 'old'), (3, 'old')");
            h.params.runStatus = GlobalParameters::Running;
            const RunResult r = h.run(&writer);
            ASSERT_FALSE(r.hasError) << r.log.value(0).text.toStdString();
            EXPECT_EQ(r.rows.size(), 3);
            EXPECT_TRUE(r.trap.isEmpty()) << r.trap.toStdString();
        }
    }
    s.psql("drop table " + table);
}

TEST(RepeatedRuns, ClickHouseReaderAndWriter)
{
    REQUIRE_CLICKHOUSE_SERVER();
    const QString table = tableName("ch");
    // t is Nullable because the second input row has a null there.
    chtest::query("CREATE TABLE " + table.toUtf8() + " (id UInt32, t Nullable(String)) ENGINE = Memory");
    ActionHarness h;
    h.setInput({integerColumn("id"), textColumn("t")}, someRows());
    ClickHouseWriter writer(XMLNode::emptyNode(), &h.params);
    writer.url = chtest::serverUrl();
    writer.table = table;
    ClickHouseReader reader(XMLNode::emptyNode(), &h.params);
    reader.url = chtest::serverUrl();
    reader.sql = "SELECT * FROM " + table + " ORDER BY id FORMAT TSVWithNames";
    reader.bufferSize = 1;
    // Both actions and the harness are made once and used by all runs, so writing and reading
    // alternate on the same objects.
    for (int run = 0; run < kRuns; ++run) {
        h.params.runStatus = GlobalParameters::Running;
        const RunResult written = h.run(&writer);
        ASSERT_FALSE(written.hasError) << written.log.value(0).text.toStdString();
        EXPECT_EQ(written.rows.size(), 3);
        h.params.runStatus = GlobalParameters::Running;
        const RunResult read = h.run(&reader);
        ASSERT_FALSE(read.hasError) << read.log.value(0).text.toStdString();
        // The table is not emptied between runs, so the reader sees 3, 6 and then 9 rows.
        EXPECT_EQ(read.rows.size(), 3 * (run + 1));
    }
    chtest::query("DROP TABLE " + table.toUtf8());
}

// Runs that fail or are refused leave nothing behind either.
TEST(RepeatedRuns, FailingRuns)
{
    ActionHarness h;
    h.setInput({integerColumn("id"), textColumn("t")}, someRows());
    // The two Oracle actions are left with their defaults; the other three get a file or an
    // address meant to fail.
    OracleReader oracleReader(XMLNode::emptyNode(), &h.params);
    OracleWriter oracleWriter(XMLNode::emptyNode(), &h.params);
    CobolReader cobol(XMLNode::emptyNode(), &h.params);
    cobol.fileName = QStringLiteral("/no/such/file.fdd");
    PostgresReader postgres(XMLNode::emptyNode(), &h.params);
    postgres.host = QStringLiteral("127.0.0.1");
    postgres.port = QStringLiteral("1"); // nothing listens there
    postgres.sql = QStringLiteral("select 1");
    ClickHouseReader clickhouse(XMLNode::emptyNode(), &h.params);
    clickhouse.url = QStringLiteral("http://127.0.0.1:1");
    clickhouse.retry = 0;
    clickhouse.sql = QStringLiteral("SELECT 1");
    // The element type is spelled out because the pointers have different types and a plain braced
    // list could not be deduced.
    for (ActionItem* action : std::initializer_list<ActionItem*>{&oracleReader, &oracleWriter, &cobol, &postgres,
                                                                 &clickhouse}) {
        SCOPED_TRACE(action->getName());
        for (int run = 0; run < kRuns; ++run) {
            h.params.runStatus = GlobalParameters::Running;
            // Cleared so that a flag from the previous run cannot pass for a failure of this one.
            action->hasError = false;
            const RunResult r = h.run(action);
            // A run can show its failure in three ways: the error flag, the run's status or a
            // nonzero result of initialisation. One of them is enough here.
            EXPECT_TRUE(r.hasError || r.runStatus == GlobalParameters::Failed || r.initResult != 0);
            EXPECT_TRUE(r.rows.isEmpty());
        }
    }
}

// A run that an unknown variable fails, again and again.
TEST(RepeatedRuns, UnknownVariables)
{
    REQUIRE_PG_SERVER();
    REQUIRE_CLICKHOUSE_SERVER();
    ActionHarness h;
    h.setInput({integerColumn("id"), textColumn("t")}, someRows());
    PostgresWriter writer(XMLNode::emptyNode(), &h.params);
    connectToPostgres(writer);
    // The unknown name sits in a different field of each action: table, password and statement.
    writer.table = QStringLiteral("${DRAVIK_NO_SUCH_TABLE}");
    PostgresReader reader(XMLNode::emptyNode(), &h.params);
    connectToPostgres(reader);
    // Set after connectToPostgres, which would otherwise put the server's real password back.
    reader.password = QStringLiteral("${DRAVIK_NO_SUCH_PASSWORD}");
    reader.sql = QStringLiteral("select 1");
    ClickHouseReader clickhouse(XMLNode::emptyNode(), &h.params);
    clickhouse.url = chtest::serverUrl();
    clickhouse.sql = QStringLiteral("SELECT ${DRAVIK_NO_SUCH_COLUMN} FORMAT TSVWithNames");
    for (ActionItem* action : std::initializer_list<ActionItem*>{&writer, &reader, &clickhouse}) {
        SCOPED_TRACE(action->getName());
        for (int run = 0; run < kRuns; ++run) {
            h.params.runStatus = GlobalParameters::Running;
            action->hasError = false;
            const RunResult r = h.run(action);
            EXPECT_TRUE(r.hasError);
            EXPECT_EQ(r.runStatus, GlobalParameters::Failed);
            // Just the shared start is checked, since the message for a password leaves out the
            // variable's name.
            EXPECT_TRUE(r.logContains(QStringLiteral("Unknown variable"))) << r.log.value(0).text.toStdString();
            EXPECT_TRUE(r.rows.isEmpty());
        }
    }
}
