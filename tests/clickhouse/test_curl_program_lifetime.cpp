// The curl program never outlives the process that started it: when the host
// is killed in the middle of a request, its curl child ends as well.
#include "clickhouse/transport/curl_program.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Waits up to ms for the process to end; true when it ended from a kill.
bool endsKilled(pid_t pid, int ms)
{
    for (int waited = 0; waited < ms; waited += 20) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        if (r < 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(CurlProgramLifetime, ChildEndsWithTheHost)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("curl"));
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Keeps its process id while it waits, so that the id written is the
        // one to watch.
        script.write("#!/bin/sh\ncat > /dev/null\necho $$ > \"$(dirname \"$0\")/pid.tmp\"\n"
                     "mv \"$(dirname \"$0\")/pid.tmp\" \"$(dirname \"$0\")/pid\"\nexec sleep 60\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The orphaned program becomes our child, so that we see how it ended.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const pid_t host = ::fork();
    ASSERT_GE(host, 0);
    if (host == 0) {
        // The host: one request on a thread of its own, as the writer makes
        // them, then it waits to be killed.
        std::thread sender([&] {
            CurlProgram p;
            p.program = program;
            p.perform(nullptr, QStringLiteral("http://127.0.0.1:1/?query="), {QStringLiteral("-gs")}, true,
                      QByteArrayLiteral("head\n"), "body", 4);
        });
        sender.join();
        ::_exit(0);
    }
    pid_t curl = -1;
    for (int waited = 0; waited < 20000 && curl < 0; waited += 20) {
        QFile f(pidFile);
        if (f.open(QIODevice::ReadOnly))
            curl = pid_t(f.readAll().trimmed().toInt());
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(host, SIGKILL);
    int status = 0;
    ::waitpid(host, &status, 0);
    ASSERT_GT(curl, 0) << "the program never started";
    const bool killed = endsKilled(curl, 5000);
    if (!killed) {
        ::kill(curl, SIGKILL);
        ::waitpid(curl, &status, 0);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_TRUE(killed) << "the curl program outlived its host";
}

} // namespace
