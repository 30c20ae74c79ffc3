// A second SIGINT while a stopped run waits: upsertClickHouse is asked again
// to stop, gives up the answer it waits for with its warning, and every row
// it passed on is in the output file; a handler that ends the program writes
// out the whole rows the output holds.
#include "dravik_run_process.h"

#include "csv_writer.h"

#include "clickhouse/clickhouse_test_server.h"
#include "host/one_row.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QUrl>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

using dravikrun::Workspace;

namespace {

QString tableName()
{
    return QStringLiteral("dravik_run_%1_second_signal").arg(QCoreApplication::applicationPid());
}

bool waitFor(QProcess& process, QByteArray* out, const QByteArray& text, int timeoutMs,
             QProcess::ProcessChannel channel)
{
    QElapsedTimer timer;
    timer.start();
    process.setReadChannel(channel);
    while (!out->contains(text)) {
        if (timer.elapsed() > timeoutMs || process.state() != QProcess::Running)
            return false;
        process.waitForReadyRead(100);
        *out += channel == QProcess::StandardError ? process.readAllStandardError() : process.readAllStandardOutput();
    }
    return true;
}

} // namespace

TEST(DravikRunSecondSignal, WriterWaitingForAnAnswerPassesItsRowsOn)
{
    REQUIRE_CLICKHOUSE_SERVER();
    const QString table = tableName();
    chtest::query("CREATE TABLE " + table.toUtf8() + " (id UInt32, name String) ENGINE = Memory");
    const QUrl server(chtest::serverUrl());
    QProcess proxy;
    proxy.start(QStringLiteral("python3"), {QStringLiteral(DRAVIK_SOURCE_DIR "/tests/tools/stalling_proxy.py"),
                                            server.host(), QString::number(server.port()), QStringLiteral("2")});
    ASSERT_TRUE(proxy.waitForStarted());
    ASSERT_TRUE(proxy.waitForReadyRead(20000));
    const QByteArray port = proxy.readLine().trimmed();
    ASSERT_FALSE(port.isEmpty());

    Workspace ws;
    ws.write(QStringLiteral("write.xml"), "<document>\n<upsertClickHouse version='3.61' url='http://127.0.0.1:" + port
                                              + "' login='default' bufferSize='1' retry='0' table='" + table.toUtf8()
                                              + "'>\n  <updateCols></updateCols>\n</upsertClickHouse>\n</document>\n");
    QByteArray input = "id:integer,name\n";
    const int rows = 200000;
    for (int i = 1; i <= rows; ++i)
        input += QByteArray::number(i) + ",name of row " + QByteArray::number(i) + '\n';

    QProcess run;
    run.setWorkingDirectory(ws.path(QString()));
    run.start(dravikrun::programPath(), {QStringLiteral("-i"), QStringLiteral("-"), QStringLiteral("-o"),
                                         QStringLiteral("out.csv"), QStringLiteral("write.xml")});
    ASSERT_TRUE(run.waitForStarted());
    // Standard input stays open: the run ends only by the signals.
    run.write(input);
    QByteArray held;
    QElapsedTimer feeding;
    feeding.start();
    while (!held.contains("held") && feeding.elapsed() < 60000 && run.state() == QProcess::Running) {
        if (run.bytesToWrite() > 0)
            run.waitForBytesWritten(20);
        proxy.waitForReadyRead(20);
        held += proxy.readAllStandardOutput();
    }
    ASSERT_TRUE(held.contains("held")) << "no batch was held back: " << run.readAllStandardError().toStdString();
    QThread::msleep(300);

    QByteArray err;
    ::kill(pid_t(run.processId()), SIGINT);
    ASSERT_TRUE(waitFor(run, &err, "Stopping the run on SIGINT.", 20000, QProcess::StandardError)) << err.toStdString();
    // The writer waits for the answer of the batch on its way.
    QThread::msleep(500);
    ASSERT_EQ(run.state(), QProcess::Running) << err.toStdString();
    ::kill(pid_t(run.processId()), SIGINT);
    ASSERT_TRUE(run.waitForFinished(20000));
    err += run.readAllStandardError();
    const QString log = QString::fromUtf8(err);
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 130) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("WARNING: upsertClickHouse: no answer came for the batch of input rows ")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Ending without waiting"))) << log.toStdString();
    proxy.kill();
    proxy.waitForFinished();

    // The output: the header, then the input rows from the first on, each
    // once and whole, with a status; OK rows are in the table.
    const QList<QByteArray> lines = ws.read(QStringLiteral("out.csv")).split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.first(), QByteArray("id:integer,name,ClickHouse_Status_1"));
    EXPECT_TRUE(lines.last().isEmpty()) << "the file ends inside a row";
    const QList<QByteArray> inputLines = input.split('\n');
    int ok = 0;
    int error = 0;
    for (int i = 1; i < lines.size() - 1; ++i) {
        const QByteArray& line = lines[i];
        if (line == inputLines[i] + ",OK")
            ++ok;
        else if (line == inputLines[i] + ",ERROR")
            ++error;
        else
            ADD_FAILURE() << "line " << i << ": " << line.toStdString();
    }
    EXPECT_GT(ok, 0);
    EXPECT_GT(error, 0);
    const int stored = chtest::query("SELECT count() FROM " + table.toUtf8()).trimmed().toInt();
    EXPECT_GE(stored, ok);
    chtest::query("DROP TABLE " + table.toUtf8());
}

namespace {

void writeOutAndEnd(int)
{
    CsvWriter::writeOutBeforeExit();
    ::_exit(130);
}

} // namespace

// The handler's write-out: rows written to the writer and not yet flushed
// reach the file, a row being built does not.
TEST(DravikRunSecondSignal, HandlerWritesOutTheWholeRowsHeld)
{
    Workspace ws;
    const QString path = ws.path(QStringLiteral("out.csv"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CsvWriter writer;
        QString error;
        if (!writer.open(path, &error))
            ::_exit(3);
        OneRow row;
        row.setNumberOfColumns(1);
        row.setColName(0, QStringLiteral("n"));
        row.setMetaType(0, MetaInfo(75, -1));
        if (!writer.writeHeader(row))
            ::_exit(4);
        char cell[4];
        for (uint32_t i = 1; i <= 3; ++i) {
            std::memcpy(cell, &i, 4);
            row.getAllColForWrite()[0] = cell;
            if (!writer.writeRow(row))
                ::_exit(5);
            if (i == 1 && !writer.flush())
                ::_exit(6);
        }
        std::signal(SIGUSR1, writeOutAndEnd);
        ::raise(SIGUSR1);
        ::_exit(7);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_EQ(ws.read(QStringLiteral("out.csv")), QByteArray("n:integer\n1\n2\n3\n"));
}
