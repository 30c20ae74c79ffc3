// Runs scripted_http_server.py for one test: a loopback HTTP server that
// answers from files the test writes, and records the requests it got.
#pragma once

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class ScriptedServer {
public:
    ~ScriptedServer()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    // A file for a response body.
    QString bodyFile(const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("body%1").arg(files++));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // A plain answer with that body.
    QJsonObject answer(const QByteArray& body, int status = 200, const QStringList& headers = QStringList())
    {
        QJsonObject r{{"status", status}, {"body_file", bodyFile(body)}};
        if (!headers.isEmpty())
            r.insert("headers", QJsonArray::fromStringList(headers));
        return r;
    }

    // Starts the server with the responses, one per connection (the last repeats).
    bool start(const QJsonArray& responses)
    {
        const QJsonObject scenario{{"responses", responses}, {"record", dir.filePath("record")}};
        QFile f(dir.filePath("scenario.json"));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(QJsonDocument(scenario).toJson());
        f.close();
        process.start(QStringLiteral("python3"),
                      {QStringLiteral(DRAVIK_SOURCE_DIR "/tests/clickhouse/scripted_http_server.py"), f.fileName()});
        if (!process.waitForStarted() || !process.waitForReadyRead(10000))
            return false;
        port = process.readLine().trimmed().toInt();
        return port > 0;
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

    // The requests received so far.
    QList<QJsonObject> requests() const
    {
        QList<QJsonObject> out;
        QFile f(dir.filePath("record"));
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (!line.isEmpty())
                    out.append(QJsonDocument::fromJson(line).object());
        return out;
    }

private:
    QTemporaryDir dir;
    QProcess process;
    int port = 0;
    int files = 0;
};

// A port on loopback where nothing listens.
inline int closedPort()
{
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"), QStringLiteral("import socket; s=socket.socket(); s.bind(('127.0.0.1', 0)); "
                                                  "print(s.getsockname()[1])")});
    p.waitForFinished();
    return p.readAllStandardOutput().trimmed().toInt();
}
