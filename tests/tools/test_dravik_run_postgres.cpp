// dravik-run driving the PostgreSQL actions against the private test server:
// rows go from CSV through the actions into tables and back, actions chain,
// a failing query is exit 1 and a signal cancels a running query.
#include "dravik_run_process.h"

#include "postgres/pg_test_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>

using dravikrun::Result;
using dravikrun::Workspace;

namespace {

// Connection attributes of the test server, the password as typed (ep='0').
QByteArray connection()
{
    const pgtest::Server& s = pgtest::server();
    return QStringLiteral(" host='%1' port='%2' db='%3' login='%4' password='%5' ep='0'")
        .arg(s.host(), s.port(), s.db(), s.user(), s.password())
        .toUtf8();
}

QString tableName(const char* suffix)
{
    return QStringLiteral("dravik_run_%1_%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(suffix));
}

QByteArray readerDocument(const QString& sql, const char* extra = "")
{
    return "<document>\n<Postgres version='4.02'" + QByteArray(extra) + connection() + ">\n<sql>"
           + sql.toHtmlEscaped().toUtf8() + "</sql>\n</Postgres>\n</document>\n";
}

QByteArray writerElement(const char* table)
{
    return "<upsertPostgre version='2.46' operation='0'" + connection() + " table='" + QByteArray(table)
           + "'>\n  <keyCols></keyCols>\n  <updateCols></updateCols>\n</upsertPostgre>\n";
}

// Values that must survive CSV, cells, COPY and the binary results.
const QByteArray kRows = "id:number,name,price:number\n"
                         "1,\"a,b\",0.1\n"
                         "2,,\n"
                         "3,\"\",1e+300\n"
                         "4,\"say \"\"hi\"\"\nnext line\",-2.5\n"
                         "5,\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80,123456.789\n";

QByteArray withStatus(const QByteArray& csv, const char* statusColumn)
{
    QByteArray out;
    const QList<QByteArray> lines = csv.split('\n');
    // Every record above ends on a line of its own except the quoted break.
    for (int i = 0; i < lines.size() - 1; ++i) {
        const QByteArray& line = lines[i];
        out += line;
        if (i == 0)
            out += ',' + QByteArray(statusColumn);
        else if (!line.startsWith("4,"))
            out += ",OK";
        out += '\n';
    }
    return out;
}

} // namespace

TEST(DravikRunPostgres, RowsGoIntoATableAndComeBack)
{
    REQUIRE_PG_SERVER();
    const QString table = tableName("items");
    pgtest::server().psql("create table " + table + " (id int primary key, name text, price float8)");

    Workspace ws;
    ws.write(QStringLiteral("write.xml"), "<document>\n" + writerElement("${TABLE}") + "</document>\n");
    ws.write(QStringLiteral("rows.csv"), kRows);
    // The table name comes from a host variable.
    Result written = ws.run({QStringLiteral("-D"), QStringLiteral("TABLE=") + table, QStringLiteral("-i"),
                             QStringLiteral("rows.csv"), QStringLiteral("write.xml")});
    ASSERT_EQ(written.exitCode, 0) << written.errText().toStdString();
    EXPECT_EQ(written.out, withStatus(kRows, "Postgre_Status_1"));
    EXPECT_TRUE(written.errText().contains(QStringLiteral("INFO: 5 rows in, 5 rows out in ")));
    EXPECT_EQ(pgtest::server().psql("select count(*), count(name), count(price) from " + table), "5|4|4");

    ws.write(QStringLiteral("read.xml"),
             readerDocument("select id, name, price from " + table + " order by id", " binary='1'"));
    Result read = ws.run({QStringLiteral("read.xml")});
    ASSERT_EQ(read.exitCode, 0) << read.errText().toStdString();
    EXPECT_EQ(read.out, kRows);
    EXPECT_TRUE(read.errText().contains(QStringLiteral("INFO: 0 rows in, 5 rows out in ")));
    pgtest::server().psql("drop table " + table);
}

// A reader feeding a writer in one document.
TEST(DravikRunPostgres, ActionsChainInDocumentOrder)
{
    REQUIRE_PG_SERVER();
    const QString source = tableName("source");
    const QString target = tableName("target");
    pgtest::server().psql("create table " + source + " as select g as id, 'row ' || g as name from generate_series(1, 2500) g");
    pgtest::server().psql("create table " + target + " (id int, name text)");

    Workspace ws;
    QByteArray doc = readerDocument("select id, name from " + source + " order by id", " operation='1'");
    doc.replace("</document>\n", writerElement(target.toUtf8().constData()) + "</document>\n");
    ws.write(QStringLiteral("chain.xml"), doc);
    Result r = ws.run({QStringLiteral("-o"), QStringLiteral("status.csv"), QStringLiteral("chain.xml")});
    ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString();
    const QByteArray status = ws.read(QStringLiteral("status.csv"));
    EXPECT_TRUE(status.startsWith("id,name,Postgre_Status_1\n1,row 1,OK\n2,row 2,OK\n")) << status.left(200).toStdString();
    EXPECT_EQ(status.count('\n'), 2501);
    EXPECT_EQ(status.count(",OK\n"), 2500);
    EXPECT_TRUE(r.errText().contains(QStringLiteral("INFO: 0 rows in, 2500 rows out in ")));
    EXPECT_EQ(pgtest::server().psql("select count(*), min(id), max(id) from " + target), "2500|1|2500");
    EXPECT_EQ(pgtest::server().psql("select count(*) from " + source + " s join " + target + " t using (id, name)"),
              "2500");
    pgtest::server().psql("drop table " + source + ", " + target);
}

// Input rows drive the action: one statement per row, a failing statement
// marks its row and the run goes on (a warning, not a failed run).
TEST(DravikRunPostgres, InputRowsFeedTheFirstAction)
{
    REQUIRE_PG_SERVER();
    const QString table = tableName("dynamic");
    pgtest::server().psql("create table " + table + " (v int)");
    Workspace ws;
    ws.write(QStringLiteral("dynamic.xml"), readerDocument(QString(), " operation='2'"));
    ws.write(QStringLiteral("statements.csv"), "label,sql\n"
                                               "first,\"insert into " + table.toUtf8() + " values (1), (2)\"\n"
                                               "bad,insert into no_such_table_here values (1)\n"
                                               "third,delete from " + table.toUtf8() + " where v = 1\n");
    Result r = ws.run({QStringLiteral("-i"), QStringLiteral("statements.csv"), QStringLiteral("dynamic.xml")});
    EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();
    const QList<QByteArray> lines = r.out.split('\n');
    ASSERT_EQ(lines.size(), 5) << r.out.toStdString();
    EXPECT_EQ(lines[0], "label,sql,_PostgresStatus:integer,_NRowsAffected:number");
    EXPECT_TRUE(lines[1].startsWith("first,\"insert into ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(",1,2")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(",7,-1")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith(",1,1")) << lines[3].toStdString();
    EXPECT_TRUE(dravikrun::hasLine(r.errText(), QStringLiteral("ERROR: Error on row 1 Executing: "),
                                   QStringLiteral("no_such_table_here")))
        << r.errText().toStdString();
    EXPECT_EQ(pgtest::server().psql("select string_agg(v::text, ',') from " + table), "2");
    pgtest::server().psql("drop table " + table);
}

TEST(DravikRunPostgres, RejectedQueryFailsTheRun)
{
    REQUIRE_PG_SERVER();
    Workspace ws;
    ws.write(QStringLiteral("bad.xml"), readerDocument(QStringLiteral("select * from no_such_table_at_all")));
    Result r = ws.run({QStringLiteral("bad.xml")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(dravikrun::hasLine(r.errText(), QStringLiteral("ERROR: Error in SQL command: "),
                                   QStringLiteral("no_such_table_at_all")))
        << r.errText().toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}

// SIGINT reaches a query that is running, row by row or whole: the action is
// woken, the first signal cancels the query on the server and the program
// ends at once with 130.
TEST(DravikRunPostgres, SignalCancelsARunningQuery)
{
    REQUIRE_PG_SERVER();
    const struct {
        const char* guards;
        const char* marker;
        const char* operation;
        int withinMs;
    } cases[] = {
        {"a row-by-row query is woken and cancelled", "sleeper", " operation='1'", 20000},
        {"a whole-result query is cancelled by the first signal", "stubborn", "", 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guards);
        Workspace ws;
        const QString marker = tableName(c.marker);
        ws.write(QStringLiteral("sleep.xml"), readerDocument("select '" + marker + "' as tag, pg_sleep(120)", c.operation));
        QProcess process;
        process.setWorkingDirectory(ws.path(QString()));
        process.start(dravikrun::programPath(), {QStringLiteral("sleep.xml")});
        ASSERT_TRUE(process.waitForStarted());
        // Wait until the server runs the query.
        QElapsedTimer timer;
        timer.start();
        const QString running = "select count(*) from pg_stat_activity where state = 'active' and query like '%"
                                + marker + "%' and query not like '%pg_stat_activity%'";
        while (pgtest::server().psql(running) != "1") {
            ASSERT_LT(timer.elapsed(), 30000) << "the query never started";
            ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
            process.waitForFinished(100);
        }
        timer.restart();
        ::kill(pid_t(process.processId()), SIGINT);
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_LT(timer.elapsed(), c.withinMs);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 130);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(err.contains(QStringLiteral("INFO: Stopping the run on SIGINT."))) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("INFO: 0 rows in, 0 rows out in "))) << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("Signal again"))) << err.toStdString();
        // The server is no longer running it.
        timer.restart();
        while (pgtest::server().psql(running) != "0")
            ASSERT_LT(timer.elapsed(), 20000) << "the query still runs";
    }
}

// The README's PostgreSQL examples, with the connection in the environment.
TEST(DravikRunPostgres, ExamplesRun)
{
    REQUIRE_PG_SERVER();
    const pgtest::Server& s = pgtest::server();
    const QString table = tableName("example");
    s.psql("create table " + table + " (id int, name text, price float8, note text)");
    s.psql("create table demo_items (id int4 primary key, name text, price numeric(10, 2), amount float8, born date,"
           " updated timestamp, active bool)");
    s.psql("insert into demo_items values (1, 'Anvil', 129.90, 12.5, '1987-03-14', '2024-05-01 08:30:00', true),"
           " (4, 'Gr\u00fc\u00dfe', null, null, null, null, null)");
    Workspace ws;
    ws.environment.insert(QStringLiteral("PGHOST"), s.host());
    ws.environment.insert(QStringLiteral("PGPORT"), s.port());
    ws.environment.insert(QStringLiteral("PGUSER"), s.user());
    ws.environment.insert(QStringLiteral("PGPASSWORD"), s.password());
    ws.environment.insert(QStringLiteral("PGDATABASE"), s.db());
    ws.write(QStringLiteral("postgres_write.xml"), dravikrun::example("postgres_write.xml"));
    ws.write(QStringLiteral("postgres_read.xml"), dravikrun::example("postgres_read.xml"));
    ws.write(QStringLiteral("sample.csv"), dravikrun::example("sample.csv"));

    Result written = ws.run({QStringLiteral("-D"), QStringLiteral("TABLE=") + table, QStringLiteral("-i"),
                             QStringLiteral("sample.csv"), QStringLiteral("postgres_write.xml")});
    EXPECT_EQ(written.exitCode, 0) << written.errText().toStdString();
    const int rows = dravikrun::example("sample.csv").count('\n') - 2; // header, a quoted line break
    EXPECT_EQ(written.out.count(",OK\n"), rows) << written.out.toStdString();
    EXPECT_EQ(s.psql("select count(*) from " + table), QString::number(rows));

    Result read = ws.run({QStringLiteral("postgres_read.xml")});
    EXPECT_EQ(read.exitCode, 0) << read.errText().toStdString();
    EXPECT_EQ(read.out, QByteArray("id,name,price,amount,born,updated,active:integer\n"
                                   "1,Anvil,129.90,12.5,1987-03-14,2024-05-01 08:30:00,1\n"
                                   "4,Gr\xc3\xbc\xc3\x9f" "e,,,,,\n"));
    s.psql("drop table " + table + ", demo_items");
}

// A password may hold "${" when written with the ${$} escape; an unknown
// variable in it fails the run without showing any part of it, and one in
// another setting is named.
TEST(DravikRunPostgres, VariablesInPasswordsAndSettings)
{
    REQUIRE_PG_SERVER();
    const pgtest::Server& s = pgtest::server();
    const QString role = tableName("dollar");
    const QString admin = s.value("PG_ADMIN_USER");
    const QString adminPassword = s.value("PG_ADMIN_PASSWORD");
    s.psqlAs(admin, adminPassword, s.db(), "create role " + role + " login password 'pa${ss}w$rd'");
    const auto document = [&](const char* password) {
        return QStringLiteral("<document>\n<Postgres version='4.02' host='%1' port='%2' db='%3' login='%4' "
                              "password='%5' ep='0'>\n<sql>select 7 as seven</sql>\n</Postgres>\n</document>\n")
            .arg(s.host(), s.port(), s.db(), role, QString::fromUtf8(password))
            .toUtf8();
    };
    Workspace ws;
    ws.write(QStringLiteral("escaped.xml"), document("pa${$}{ss}w$rd"));
    Result escaped = ws.run({QStringLiteral("escaped.xml")});
    EXPECT_EQ(escaped.exitCode, 0) << escaped.errText().toStdString();
    EXPECT_EQ(escaped.out, QByteArray("seven\n7\n"));

    ws.write(QStringLiteral("unknown.xml"), document("pa${DRAVIK_NO_SUCH_VARIABLE}w$rd"));
    Result unknown = ws.run({QStringLiteral("unknown.xml")});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(dravikrun::hasLine(unknown.errText(), QStringLiteral("ERROR: Unknown variable in the password of "
                                                                     "'Postgres'"),
                                   QStringLiteral("${$}")))
        << unknown.errText().toStdString();
    EXPECT_FALSE(unknown.errText().contains(QStringLiteral("NO_SUCH"))) << unknown.errText().toStdString();
    EXPECT_FALSE(unknown.errText().contains(QStringLiteral("pa$"))) << unknown.errText().toStdString();
    // The run has failed: no login is tried with the unexpanded password.
    EXPECT_FALSE(unknown.errText().contains(QStringLiteral("Connection to database failed")))
        << unknown.errText().toStdString();
    EXPECT_TRUE(unknown.out.isEmpty());

    ws.write(QStringLiteral("table.xml"), "<document>\n" + writerElement("${DRAVIK_NO_SUCH_TABLE}") + "</document>\n");
    ws.write(QStringLiteral("in.csv"), "id:number\n1\n");
    Result table = ws.run({QStringLiteral("-i"), QStringLiteral("in.csv"), QStringLiteral("table.xml")});
    EXPECT_EQ(table.exitCode, 1);
    EXPECT_TRUE(dravikrun::hasLine(table.errText(), QStringLiteral("ERROR: Unknown variable 'DRAVIK_NO_SUCH_TABLE' in "
                                                                   "'upsertPostgre'"),
                                   QString()))
        << table.errText().toStdString();
    s.psqlAs(admin, adminPassword, s.db(), "drop role " + role);
}

// dravik-run's CSV output of number cells is taken by psql's \copy into
// integer columns: whole numbers come out in plain digits.
TEST(DravikRunPostgres, CsvOutputOfWholeNumbersLoadsWithPsqlCopy)
{
    REQUIRE_PG_SERVER();
    const pgtest::Server& s = pgtest::server();
    const QString table = tableName("copyin");
    s.psql(QStringLiteral("drop table if exists %1; create table %1 (n integer, big bigint, x float8)").arg(table));
    Workspace ws;
    ws.write(QStringLiteral("copy.xml"), dravikrun::emptyDocument());
    ws.write(QStringLiteral("in.csv"), "n:number,big:number,x:number\n1E5,1e15,0.1\n-100000,1e18,1e-7\n");
    Result r = ws.run({QStringLiteral("-i"), QStringLiteral("in.csv"), QStringLiteral("-o"), QStringLiteral("out.csv"),
                       QStringLiteral("copy.xml")});
    ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString();
    EXPECT_EQ(ws.read(QStringLiteral("out.csv")),
              QByteArray("n:number,big:number,x:number\n100000,1000000000000000,0.1\n"
                         "-100000,1000000000000000000,0.0000001\n"));
    bool ok = false;
    s.psql(QStringLiteral("\\copy %1 from '%2' with (format csv, header true)").arg(table, ws.path(QStringLiteral("out.csv"))),
           &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(s.psql(QStringLiteral("select n, big, x from %1 order by n").arg(table)),
              QStringLiteral("-100000|1000000000000000000|1e-07\n100000|1000000000000000|0.1"));
    s.psql(QStringLiteral("drop table %1").arg(table));
}

// The run ends with one line per writer counting its rows by status;
// --fail-on-rejected makes rows not written as asked exit status 3, and the
// default status stays.
TEST(DravikRunPostgres, WriterStatusesCountedAndFailOnRejected)
{
    REQUIRE_PG_SERVER();
    const pgtest::Server& s = pgtest::server();
    const QString table = tableName("statuses");
    Workspace ws;
    ws.write(QStringLiteral("write.xml"), "<document>\n" + writerElement(table.toUtf8().constData()) + "</document>\n");
    ws.write(QStringLiteral("dup.csv"), "id:integer\n1\n2\n1\n");
    ws.write(QStringLiteral("fresh.csv"), "id:integer\n10\n11\n");
    const struct {
        const char* name;
        const char* input;
        bool failOnRejected;
        int exitCode;
        const char* summary;
    } cases[] = {
        {"a duplicate key, default status", "dup.csv", false, 0, "INFO: upsertPostgre: 2 OK, 1 ERROR"},
        {"a duplicate key, --fail-on-rejected", "dup.csv", true, 3, "INFO: upsertPostgre: 2 OK, 1 ERROR"},
        {"every row written, --fail-on-rejected", "fresh.csv", true, 0, "INFO: upsertPostgre: 2 OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.psql(QStringLiteral("drop table if exists %1; create table %1 (id integer primary key)").arg(table));
        QStringList arguments{QStringLiteral("-i"), QLatin1String(c.input), QStringLiteral("--discard")};
        if (c.failOnRejected)
            arguments << QStringLiteral("--fail-on-rejected");
        const Result r = ws.run(arguments << QStringLiteral("write.xml"));
        EXPECT_EQ(r.exitCode, c.exitCode) << r.errText().toStdString();
        EXPECT_TRUE(r.errText().split('\n').contains(QLatin1String(c.summary))) << r.errText().toStdString();
    }
    // A run that fails stays 1.
    ws.write(QStringLiteral("nowhere.xml"), "<document>\n" + writerElement("") + "</document>\n");
    const Result failed = ws.run({QStringLiteral("-i"), QStringLiteral("dup.csv"), QStringLiteral("--fail-on-rejected"),
                                  QStringLiteral("--discard"), QStringLiteral("nowhere.xml")});
    EXPECT_EQ(failed.exitCode, 1) << failed.errText().toStdString();
    s.psql(QStringLiteral("drop table %1").arg(table));
}
