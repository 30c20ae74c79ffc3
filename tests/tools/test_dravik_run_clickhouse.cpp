// dravik-run driving the ClickHouse actions against the private test server:
// the reader's rows come out as CSV, a writer takes CSV rows, and a signal
// stops an endless query streamed by the reader's own worker thread.
#include "dravik_run_process.h"

#include "clickhouse/clickhouse_test_server.h"
#include "clickhouse/scripted_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <csignal>

using dravikrun::Result;
using dravikrun::Workspace;

namespace {

QByteArray readerDocument(const QByteArray& sql)
{
    return "<document>\n<ClickHouse version='3.68' bufferSize='1' trim='0' url='" + chtest::serverUrl().toUtf8()
           + "' login='default'>\n<sql>" + sql.toStdString().c_str() + "</sql>\n</ClickHouse>\n</document>\n";
}

QString tableName(const char* suffix)
{
    return QStringLiteral("dravik_run_%1_%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(suffix));
}

} // namespace

TEST(DravikRunClickHouse, ReaderRowsComeOutAsCsv)
{
    REQUIRE_CLICKHOUSE_SERVER();
    Workspace ws;
    ws.write(QStringLiteral("read.xml"),
             readerDocument("SELECT number AS n, concat('a,b\"', toString(number)) AS s, '' AS e,"
                            " concat('x\\n', toString(number * 2)) AS t FROM numbers(3) FORMAT TSVWithNames"));
    Result r = ws.run({QStringLiteral("read.xml")});
    ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString();
    EXPECT_EQ(r.out, QByteArray("n,s,e,t\n"
                                "0,\"a,b\"\"0\",\"\",\"x\n0\"\n"
                                "1,\"a,b\"\"1\",\"\",\"x\n2\"\n"
                                "2,\"a,b\"\"2\",\"\",\"x\n4\"\n"));
    EXPECT_TRUE(r.errText().contains(QStringLiteral("INFO: 0 rows in, 3 rows out in "))) << r.errText().toStdString();
}

// A result without rows still gives its header line, which -i reads back.
TEST(DravikRunClickHouse, EmptyResultGivesTheHeaderLine)
{
    REQUIRE_CLICKHOUSE_SERVER();
    Workspace ws;
    ws.write(QStringLiteral("read.xml"), readerDocument("SELECT number AS n, 'x' AS s FROM numbers(3) LIMIT 0"));
    Result r = ws.run({QStringLiteral("read.xml")});
    ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString();
    EXPECT_EQ(r.out, QByteArray("n,s\n"));
    EXPECT_TRUE(r.errText().contains(QStringLiteral("WARNING: ClickHouse: No rows?"))) << r.errText().toStdString();
}

TEST(DravikRunClickHouse, WriterTakesCsvRows)
{
    REQUIRE_CLICKHOUSE_SERVER();
    const QString table = tableName("items");
    chtest::query("CREATE TABLE " + table.toUtf8() + " (id UInt32, name Nullable(String), price Nullable(Float64))"
                  " ENGINE = Memory");
    Workspace ws;
    ws.write(QStringLiteral("write.xml"), "<document>\n<upsertClickHouse version='3.61' url='"
                                              + chtest::serverUrl().toUtf8() + "' login='default' table='${T}'>\n"
                                              "  <updateCols></updateCols>\n</upsertClickHouse>\n</document>\n");
    ws.write(QStringLiteral("rows.csv"), "id:integer,name,price:number\n1,\"tab\tand, comma\",0.5\n2,,\n3,\"\",-1e+300\n");
    Result r = ws.run({QStringLiteral("-D"), QStringLiteral("T=") + table, QStringLiteral("-i"), QStringLiteral("rows.csv"),
                       QStringLiteral("write.xml")});
    ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString();
    EXPECT_EQ(r.out, QByteArray("id:integer,name,price:number,ClickHouse_Status_1\n"
                                "1,\"tab\tand, comma\",0.5,OK\n2,,,OK\n3,\"\",-1e+300,OK\n"));
    EXPECT_EQ(chtest::query("SELECT id, name, isNull(name), price FROM " + table.toUtf8() + " ORDER BY id"),
              QByteArray("1\ttab\\tand, comma\t0\t0.5\n2\t\\N\t1\t\\N\n3\t\t0\t-1e300\n"));
    chtest::query("DROP TABLE " + table.toUtf8());
}

// The reader streams an endless result from its worker thread; SIGINT stops
// the run through wakeAll and runStatus, closes it and exits with 130.
TEST(DravikRunClickHouse, SignalStopsAnEndlessQuery)
{
    REQUIRE_CLICKHOUSE_SERVER();
    Workspace ws;
    ws.write(QStringLiteral("endless.xml"), readerDocument("SELECT number FROM system.numbers FORMAT TSVWithNames"));
    QProcess process;
    process.setWorkingDirectory(ws.path(QString()));
    process.start(dravikrun::programPath(),
                  {QStringLiteral("--discard"), QStringLiteral("--progress"), QStringLiteral("endless.xml")});
    ASSERT_TRUE(process.waitForStarted());
    QByteArray err;
    QElapsedTimer timer;
    timer.start();
    while (!err.contains(" rows/s, ")) {
        ASSERT_LT(timer.elapsed(), 30000) << err.toStdString();
        ASSERT_EQ(process.state(), QProcess::Running) << err.toStdString();
        process.waitForReadyRead(100);
        err += process.readAllStandardError();
    }
    EXPECT_FALSE(err.contains("\n0 rows out") || err.startsWith("0 rows out")) << err.toStdString();
    timer.restart();
    ::kill(pid_t(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_LT(timer.elapsed(), 10000);
    err += process.readAllStandardError();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130);
    const QString text = QString::fromUtf8(err);
    EXPECT_TRUE(text.contains(QStringLiteral("INFO: Stopping the run on SIGINT."))) << text.toStdString();
    EXPECT_TRUE(dravikrun::hasLine(text, QStringLiteral("INFO: 0 rows in, "), QStringLiteral(" rows out in ")));
}

// A stop while a batch is on its way waits for the answer; a second SIGINT
// ends the program at once, and the log has already named the rows whose
// fate is then unknown.
TEST(DravikRunClickHouse, SecondSigintWhileABatchIsAnsweredLeavesTheWarning)
{
    REQUIRE_CLICKHOUSE_SERVER();
    const QString table = tableName("second_stop");
    chtest::query("CREATE TABLE " + table.toUtf8() + " (id UInt32) ENGINE = Memory");
    ScriptedServer proxy;
    ASSERT_TRUE(proxy.start({QJsonObject{{"forward", chtest::serverUrl()}, {"delay_ms", 20000}}}));
    Workspace ws;
    ws.write(QStringLiteral("write.xml"), "<document>\n<upsertClickHouse version='3.61' url='" + proxy.url().toUtf8()
                                              + "' login='default' table='" + table.toUtf8()
                                              + "'>\n  <updateCols></updateCols>\n</upsertClickHouse>\n</document>\n");
    ws.write(QStringLiteral("rows.csv"), "id:integer\n1\n2\n3\n");
    QProcess process;
    process.setWorkingDirectory(ws.path(QString()));
    process.start(dravikrun::programPath(), {QStringLiteral("-i"), QStringLiteral("rows.csv"), QStringLiteral("write.xml")});
    ASSERT_TRUE(process.waitForStarted());
    QElapsedTimer timer;
    timer.start();
    while (proxy.requests().isEmpty()) {
        ASSERT_LT(timer.elapsed(), 30000);
        ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
        QThread::msleep(20);
    }
    ::kill(pid_t(process.processId()), SIGINT);
    QByteArray err;
    while (!err.contains("on its way")) {
        ASSERT_LT(timer.elapsed(), 30000) << err.toStdString();
        process.waitForReadyRead(100);
        err += process.readAllStandardError();
    }
    ::kill(pid_t(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(30000));
    err += process.readAllStandardError();
    EXPECT_LT(timer.elapsed(), 15000) << "the second SIGINT does not wait for the answer";
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_TRUE(err.contains("WARNING: upsertClickHouse: stopped while the batch of input rows 1 to 3 is on its way: "
                             "waiting for the server's answer. A second stop ends the wait: those rows may then have "
                             "been stored all the same."))
        << err.toStdString();
    chtest::query("DROP TABLE " + table.toUtf8());
}

// The README's ClickHouse examples, the server's address in CH_URL.
TEST(DravikRunClickHouse, ExamplesRun)
{
    REQUIRE_CLICKHOUSE_SERVER();
    const QString table = tableName("example");
    chtest::query("CREATE TABLE " + table.toUtf8()
                  + " (id UInt32, name String, price Nullable(Float64), note Nullable(String)) ENGINE = Memory");
    chtest::query("CREATE TABLE demo_items (id Int32, name Nullable(String), price Nullable(Float64),"
                  " amount Nullable(Float64), born Nullable(Date), updated Nullable(DateTime),"
                  " active Nullable(String)) ENGINE = Memory");
    chtest::query("INSERT INTO demo_items VALUES (1, 'Anvil', 129.9, 12.5, '1987-03-14', '2024-05-01 08:30:00', 'true'),"
                  " (4, NULL, NULL, NULL, NULL, NULL, NULL)");
    Workspace ws;
    ws.environment.insert(QStringLiteral("CH_USER"), QStringLiteral("default"));
    ws.environment.insert(QStringLiteral("CH_PASSWORD"), QString());
    ws.environment.insert(QStringLiteral("CH_URL"), chtest::serverUrl());
    for (const char* name : {"clickhouse_read.xml", "clickhouse_write.xml"})
        ws.write(QLatin1String(name), dravikrun::example(name));
    ws.write(QStringLiteral("sample.csv"), dravikrun::example("sample.csv"));

    Result written = ws.run({QStringLiteral("-D"), QStringLiteral("TABLE=") + table, QStringLiteral("-i"),
                             QStringLiteral("sample.csv"), QStringLiteral("clickhouse_write.xml")});
    EXPECT_EQ(written.exitCode, 0) << written.errText().toStdString();
    const int rows = dravikrun::example("sample.csv").count('\n') - 2; // header, a quoted line break
    EXPECT_EQ(written.out.count(",OK\n"), rows) << written.out.toStdString();
    EXPECT_EQ(chtest::query("SELECT count() FROM " + table.toUtf8()), QByteArray::number(rows) + "\n");

    Result read = ws.run({QStringLiteral("clickhouse_read.xml")});
    EXPECT_EQ(read.exitCode, 0) << read.errText().toStdString();
    EXPECT_TRUE(read.out.startsWith("id,name,price,amount,born,updated,active\n1,Anvil,129.9,12.5,1987-03-14,"))
        << read.out.toStdString();
    EXPECT_EQ(read.out.count('\n'), 3);
    chtest::query("DROP TABLE " + table.toUtf8());
    chtest::query("DROP TABLE demo_items");
}

// Whole numbers of number cells go to the server in plain digits: an Int32
// column refuses "1e+05".
TEST(DravikRunClickHouse, WholeNumbersReachIntegerColumns)
{
    REQUIRE_CLICKHOUSE_SERVER();
    const QString table = tableName("whole");
    chtest::query("CREATE TABLE " + table.toUtf8() + " (n Int32, big Int64, f Float64) ENGINE = Memory");
    Workspace ws;
    ws.write(QStringLiteral("write.xml"), "<document>\n<upsertClickHouse version='3.61' url='"
                                              + chtest::serverUrl().toUtf8() + "' login='default' table='${T}'>\n"
                                              "  <updateCols></updateCols>\n</upsertClickHouse>\n</document>\n");
    ws.write(QStringLiteral("rows.csv"), "n:number,big:number,f:number\n100000,1e15,1e20\n-2000000,1e17,1.5e-7\n"
                                         "2147483647,9007199254740992,1e21\n");
    Result r = ws.run({QStringLiteral("-D"), QStringLiteral("T=") + table, QStringLiteral("-i"), QStringLiteral("rows.csv"),
                       QStringLiteral("write.xml")});
    ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString();
    EXPECT_EQ(r.out, QByteArray("n:number,big:number,f:number,ClickHouse_Status_1\n"
                                "100000,1000000000000000,100000000000000000000,OK\n"
                                "-2000000,100000000000000000,0.00000015,OK\n"
                                "2147483647,9007199254740992,1e+21,OK\n"));
    EXPECT_EQ(chtest::query("SELECT n, big, f FROM " + table.toUtf8() + " ORDER BY n"),
              QByteArray("-2000000\t100000000000000000\t1.5e-7\n100000\t1000000000000000\t100000000000000000000\n"
                         "2147483647\t9007199254740992\t1e21\n"));
    chtest::query("DROP TABLE " + table.toUtf8());
}
