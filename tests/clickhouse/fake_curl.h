// A stand-in for the curl program that records every request it gets: its
// arguments, the header lines of the "-H @file" it was given (read while it
// runs, as the file is gone afterwards), and its standard input. What it
// prints and its exit code are set per test.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class FakeCurl {
public:
    FakeCurl()
    {
        EXPECT_TRUE(dir.isValid());
        QFile script(program());
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/bash\n"
                     "d=$(dirname \"$0\")\n"
                     "n=$(( $(cat \"$d/count\" 2>/dev/null || echo 0) + 1 ))\n"
                     "echo $n > \"$d/count\"\n"
                     "printf '%s\\n' \"$@\" > \"$d/args.$n\"\n"
                     ": > \"$d/headers.$n\"\n"
                     "prev=\n"
                     "for a in \"$@\"; do\n"
                     "  if [ \"$prev\" = -H ] && [ \"${a#@}\" != \"$a\" ]; then\n"
                     "    cat \"${a#@}\" >> \"$d/headers.$n\"; stat -c %a \"${a#@}\" > \"$d/mode.$n\"\n"
                     "  fi\n"
                     "  prev=$a\n"
                     "done\n"
                     "cat > \"$d/body.$n\"\n"
                     "[ -f \"$d/sleep\" ] && sleep \"$(cat \"$d/sleep\")\"\n"
                     "[ -f \"$d/out\" ] && cat \"$d/out\"\n"
                     "exit $(cat \"$d/exit\" 2>/dev/null || echo 0)\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString program() const { return dir.filePath(QStringLiteral("curl")); }
    void setOutput(const QByteArray& text) { write(QStringLiteral("out"), text); }
    void setExitCode(int code) { write(QStringLiteral("exit"), QByteArray::number(code)); }
    void setSleep(int seconds) { write(QStringLiteral("sleep"), QByteArray::number(seconds)); }

    int requests() const { return read(QStringLiteral("count")).trimmed().toInt(); }
    QStringList arguments(int n) const
    {
        QString text = QString::fromUtf8(read(QStringLiteral("args.%1").arg(n)));
        text.chop(1);
        return text.split(QLatin1Char('\n'));
    }
    QByteArray headers(int n) const { return read(QStringLiteral("headers.%1").arg(n)); }
    QByteArray headerFileMode(int n) const { return read(QStringLiteral("mode.%1").arg(n)).trimmed(); }
    QByteArray body(int n) const { return read(QStringLiteral("body.%1").arg(n)); }

private:
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString& name) const
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};
