// Runs components_server.py for one test: a loopback download server that
// answers request paths with files the test made.
#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

class DownloadServer {
public:
    ~DownloadServer() { stop(); }

    void stop()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    // path -> {"file": ..., "status": ..., "location": ..., "stall_after": ..., "cut_after": ...}
    QJsonObject files;

    // Answers path with a redirect to location.
    void redirect(const QString& path, const QString& location, int status = 302)
    {
        files.insert(path, QJsonObject{{"status", status}, {"location", location}});
    }
    // Serves only the first cutAfter bytes of body, then closes.
    void serveCut(const QString& path, const QByteArray& body, int cutAfter)
    {
        serve(path, body);
        QJsonObject answer = files.value(path).toObject();
        answer.insert("cut_after", cutAfter);
        files.insert(path, answer);
    }
    // Serves body at path.
    void serve(const QString& path, const QByteArray& body, int stallAfter = -1)
    {
        const QString file = dir.filePath(QStringLiteral("body%1").arg(bodies++));
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(body);
        QJsonObject answer{{"file", file}};
        if (stallAfter >= 0)
            answer.insert("stall_after", stallAfter);
        files.insert(path, answer);
    }

    bool start()
    {
        const QJsonObject scenario{{"files", files}, {"record", dir.filePath("record")}};
        QFile f(dir.filePath("scenario.json"));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(QJsonDocument(scenario).toJson());
        f.close();
        process.start(QStringLiteral("python3"),
                      {QStringLiteral(DRAVIK_SOURCE_DIR "/tests/widgets/components_server.py"), f.fileName()});
        if (!process.waitForStarted() || !process.waitForReadyRead(10000))
            return false;
        port = process.readLine().trimmed().toInt();
        return port > 0;
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

    // The paths asked for, in order.
    QStringList requests() const
    {
        QFile f(dir.filePath("record"));
        if (!f.open(QIODevice::ReadOnly))
            return QStringList();
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir dir;
    QProcess process;
    int port = 0;
    int bodies = 0;
};
