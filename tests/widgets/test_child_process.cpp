// A program the installer starts ends when the host ends, even when the host
// ends without cleaning up.
#include "widgets/child_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Alive and not a zombie waiting to be reaped.
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    return close > 0 && text.size() > close + 2 && text[close + 2] != 'Z' && text[close + 2] != 'X';
}

// Run as the host: starts a long sleep, tells its pid, and ends at once.
TEST(ChildProcess, HostSide)
{
    if (qEnvironmentVariableIsEmpty("DRAVIK_CHILD_HOST"))
        GTEST_SKIP() << "only run by EndsWithTheHost";
    ChildProcess* sleeper = new ChildProcess; // left running on purpose
    sleeper->start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(sleeper->waitForStarted());
    std::printf("child %lld\n", sleeper->processId());
    std::fflush(stdout);
    ::_exit(0);
}

TEST(ChildProcess, EndsWithTheHost)
{
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DRAVIK_CHILD_HOST"), QStringLiteral("1"));
    host.setProcessEnvironment(env);
    host.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ChildProcess.HostSide")});
    ASSERT_TRUE(host.waitForFinished(30000));
    const QByteArray out = host.readAllStandardOutput();
    const int at = out.indexOf("child ");
    ASSERT_GE(at, 0) << out.toStdString();
    const qint64 pid = out.mid(at + 6).split('\n').first().trimmed().toLongLong();
    ASSERT_GT(pid, 0);

    QElapsedTimer timer;
    timer.start();
    while (running(pid) && timer.elapsed() < 10000)
        QThread::msleep(20);
    const bool stillRunning = running(pid);
    if (stillRunning)
        ::kill(pid_t(pid), SIGKILL);
    EXPECT_FALSE(stillRunning) << "the sleep outlived its host";
}

} // namespace
