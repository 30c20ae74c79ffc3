// Runs the built dravik-run on files in a temporary folder.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dravikrun {

inline QString programPath()
{
    return QStringLiteral(DRAVIK_APP_DIR "/dravik-run");
}

struct Result {
    int exitCode = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
    QString errText() const { return QString::fromUtf8(err); }
};

// A temporary folder for the documents and data of one test.
class Workspace {
public:
    Workspace() { EXPECT_TRUE(dir.isValid()); }

    QString path(const QString& name) const { return dir.filePath(name); }

    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
        file.write(bytes);
        return file.fileName();
    }

    QByteArray read(const QString& name) const
    {
        QFile file(path(name));
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray("<missing file>");
        return file.readAll();
    }

    // Runs the program in the folder with the arguments and standard input.
    Result run(const QStringList& arguments, const QByteArray& input = QByteArray(), int timeoutMs = 120000) const
    {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.setProcessEnvironment(environment);
        if (addressSpaceKib > 0) {
            QStringList quoted;
            for (const QString& a : arguments)
                quoted.append("'" + a + "'");
            process.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("ulimit -v %1 && exec '%2' %3")
                                                                            .arg(addressSpaceKib)
                                                                            .arg(programPath(), quoted.join(' '))});
        } else {
            process.start(programPath(), arguments);
        }
        if (!process.waitForStarted()) {
            ADD_FAILURE() << "cannot start " << programPath().toStdString();
            return Result();
        }
        if (!input.isEmpty())
            process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "dravik-run did not end: " << arguments.join(' ').toStdString();
        }
        Result r;
        r.crashed = process.exitStatus() != QProcess::NormalExit;
        r.exitCode = process.exitCode();
        r.out = process.readAllStandardOutput();
        r.err = process.readAllStandardError();
        return r;
    }

    // The environment of the runs (host variables fall back to it).
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // When set, the runs' address space limit in KiB (ulimit -v; arguments
    // must hold no "'").
    long addressSpaceKib = 0;

private:
    QTemporaryDir dir;
};

// Whether a line of the text starts with start and contains part.
inline bool hasLine(const QString& text, const QString& start, const QString& part)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        if (line.startsWith(start) && line.contains(part))
            return true;
    return false;
}

// A file of the examples folder.
inline QByteArray example(const char* name)
{
    QFile file(QStringLiteral(DRAVIK_SOURCE_DIR "/examples/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// A document without actions.
inline QByteArray emptyDocument()
{
    return QByteArrayLiteral("<document/>\n");
}

} // namespace dravikrun
