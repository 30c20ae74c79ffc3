// Stopping dravik-run: SIGINT and SIGTERM end a run that waits for input,
// close it and exit with 130; the progress line shows a long run.
#include "dravik_run_process.h"

#include <QElapsedTimer>
#include <QThread>
#include <csignal>

using dravikrun::Workspace;

namespace {

// Reads standard error until it holds the text or the time is up.
bool waitForError(QProcess& process, QByteArray* err, const QByteArray& text, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!err->contains(text)) {
        if (timer.elapsed() > timeoutMs || process.state() != QProcess::Running)
            return false;
        process.waitForReadyRead(100);
        *err += process.readAllStandardError();
    }
    return true;
}

} // namespace

TEST(DravikRunSignals, SignalStopsARunWaitingForInput)
{
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        Workspace ws;
        ws.write(QStringLiteral("doc.xml"), dravikrun::emptyDocument());
        QProcess process;
        process.setWorkingDirectory(ws.path(QString()));
        process.start(dravikrun::programPath(),
                      {QStringLiteral("-i"), QStringLiteral("-"), QStringLiteral("-o"), QStringLiteral("out.csv"),
                       QStringLiteral("--progress"), QStringLiteral("doc.xml")});
        ASSERT_TRUE(process.waitForStarted());
        // Standard input stays open: the run waits for more rows.
        process.write("a,n:number\nx,1\ny,2.5\n\"z\nz\",\n");
        QByteArray err;
        ASSERT_TRUE(waitForError(process, &err, "3 rows out, ", 20000)) << err.toStdString();
        // The rows read so far were written while the run waited for more.
        EXPECT_EQ(ws.read(QStringLiteral("out.csv")), QByteArray("a,n:number\nx,1\ny,2.5\n\"z\nz\",\n"));

        ::kill(pid_t(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(20000));
        err += process.readAllStandardError();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 130);
        const QString text = QString::fromUtf8(err);
        EXPECT_TRUE(text.contains(QStringLiteral("INFO: Stopping the run on %1.")
                                      .arg(signal == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM"))))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("INFO: 3 rows in, 3 rows out in "))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("ERROR"))) << text.toStdString();
        EXPECT_EQ(ws.read(QStringLiteral("out.csv")), QByteArray("a,n:number\nx,1\ny,2.5\n\"z\nz\",\n"));
    }
}

// Progress lines come at most once a second, each with rows out, rate and
// time; --no-progress has none.
TEST(DravikRunSignals, ProgressLineAtMostOnceASecond)
{
    Workspace ws;
    ws.write(QStringLiteral("doc.xml"), dravikrun::emptyDocument());
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "--progress" : "--no-progress");
        QProcess process;
        process.setWorkingDirectory(ws.path(QString()));
        process.start(dravikrun::programPath(), {QStringLiteral("-i"), QStringLiteral("-"), QStringLiteral("--discard"),
                                                 on ? QStringLiteral("--progress") : QStringLiteral("--no-progress"),
                                                 QStringLiteral("doc.xml")});
        ASSERT_TRUE(process.waitForStarted());
        process.write("a\n1\n2\n");
        ASSERT_TRUE(process.waitForBytesWritten(20000));
        QElapsedTimer timer;
        timer.start();
        QThread::msleep(2600);
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(20000));
        const double seconds = timer.elapsed() / 1000.0;
        EXPECT_EQ(process.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        int progressLines = 0;
        for (const QString& line : lines) {
            if (line.startsWith(QStringLiteral("INFO: ")))
                continue;
            EXPECT_TRUE(QRegExp(QStringLiteral("2 rows out, \\d+ rows/s, \\d+\\.\\d s")).exactMatch(line))
                << line.toStdString();
            ++progressLines;
        }
        if (on) {
            EXPECT_GE(progressLines, 2);
            EXPECT_LE(progressLines, int(seconds) + 1);
        } else {
            EXPECT_EQ(progressLines, 0);
        }
        EXPECT_TRUE(lines.last().startsWith(QStringLiteral("INFO: 2 rows in, 2 rows out in ")));
    }
}
