// A ClickHouse server of one test's own, so that the test can kill it and
// start it again without disturbing the server the other tests share.
#pragma once

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

class PrivateServer {
public:
    ~PrivateServer()
    {
        if (started)
            script(QStringLiteral("clickhouse-stop.sh"));
    }
    bool start()
    {
        started = script(QStringLiteral("clickhouse-start.sh"));
        readEnv();
        return started && !url().isEmpty();
    }
    QString url() const { return env.value(QStringLiteral("CH_URL")); }
    // As a crash or the machine's OOM killer would end it.
    void kill()
    {
        const pid_t pid = env.value(QStringLiteral("CH_PID")).toInt();
        ::kill(pid, SIGKILL);
        for (int i = 0; i < 200 && ::kill(pid, 0) == 0; ++i)
            QThread::msleep(50);
    }
    bool restart()
    {
        const bool ok = script(QStringLiteral("clickhouse-restart.sh"));
        readEnv();
        return ok;
    }
    // Sends a statement; returns the response body.
    QByteArray query(const QByteArray& statement) const
    {
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--data-binary"), QStringLiteral("@-"),
                                            url() + QStringLiteral("/")});
        curl.waitForStarted();
        curl.write(statement);
        curl.closeWriteChannel();
        curl.waitForFinished(60000);
        return curl.readAllStandardOutput();
    }

private:
    bool script(const QString& name)
    {
        QProcess p;
        p.start(QStringLiteral("bash"), {QStringLiteral(DRAVIK_SOURCE_DIR "/scripts/") + name, folder()});
        return p.waitForFinished(90000) && p.exitCode() == 0;
    }
    QString folder() const { return dir.filePath(QStringLiteral("server")); }
    void readEnv()
    {
        env.clear();
        QFile file(folder() + QStringLiteral("/server.env"));
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& line : file.readAll().split('\n')) {
                const int eq = line.indexOf('=');
                if (eq > 0)
                    env.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
            }
    }

    QTemporaryDir dir;
    QHash<QString, QString> env;
    bool started = false;
};
