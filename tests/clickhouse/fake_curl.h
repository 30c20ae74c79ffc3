// A stand-in for the curl program that records every request it gets: its
// arguments, the configuration of its "-K" file (read while it runs, as the
// descriptor is gone afterwards), and its standard input. What it prints and
// its exit code are set per test.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Puts a bash script named "curl" into a temporary folder and talks to it through files beside it.
// A test sets output, exit code and delay before the program runs; each run takes the next number,
// starting at 1, and leaves its arguments, configuration and input in files ending in that number.
// The reading methods take the same number and are meant for after the run. Settings stay in force
// until they are overwritten.
class FakeCurl {
public:
    FakeCurl()
    {
        EXPECT_TRUE(dir.isValid());
        QFile script(program());
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // Without a count file the number starts from 0, so the first request is 1. Standard input
        // is read to its end before the delay, the output and the exit, so the body is recorded
        // even for a request that then fails. An exit file for one request wins over the general
        // one, and with neither the code is 0.
        script.write("#!/bin/bash\n"
                     "d=$(dirname \"$0\")\n"
                     "n=$(( $(cat \"$d/count\" 2>/dev/null || echo 0) + 1 ))\n"
                     "echo $n > \"$d/count\"\n"
                     "printf '%s\\n' \"$@\" > \"$d/args.$n\"\n"
                     ": > \"$d/config.$n\"\n"
                     "prev=\n"
                     "for a in \"$@\"; do\n"
                     "  if [ \"$prev\" = -K ]; then cat \"$a\" >> \"$d/config.$n\"; fi\n"
                     "  prev=$a\n"
                     "done\n"
                     "cat > \"$d/body.$n\"\n"
                     "[ -f \"$d/sleep\" ] && sleep \"$(cat \"$d/sleep\")\"\n"
                     "[ -f \"$d/out\" ] && cat \"$d/out\"\n"
                     "[ -f \"$d/exit.$n\" ] && exit $(cat \"$d/exit.$n\")\n"
                     "exit $(cat \"$d/exit\" 2>/dev/null || echo 0)\n");
        // Closing writes out the buffered text and releases the file; Linux refuses to execute a
        // file that is still open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString program() const { return dir.filePath(QStringLiteral("curl")); }
    void setOutput(const QByteArray& text) { write(QStringLiteral("out"), text); }
    void setExitCode(int code) { write(QStringLiteral("exit"), QByteArray::number(code)); }
    // The exit code of request n only.
    void setExitCode(int n, int code) { write(QStringLiteral("exit.%1").arg(n), QByteArray::number(code)); }
    void setSleep(int seconds) { write(QStringLiteral("sleep"), QByteArray::number(seconds)); }

    // Before the first request there is no count file; it reads as empty, which converts to 0.
    int requests() const { return read(QStringLiteral("count")).trimmed().toInt(); }
    QStringList arguments(int n) const
    {
        QString text = QString::fromUtf8(read(QStringLiteral("args.%1").arg(n)));
        // The script ends each argument with a line feed, so the last one is removed to avoid an
        // extra empty entry. An argument that contains a line feed itself comes back as several
        // entries.
        text.chop(1);
        return text.split(QLatin1Char('\n'));
    }
    // The values of one key of the configuration, unquoted, in order.
    QStringList config(int n, const QString& key) const
    {
        QStringList values;
        for (const QByteArray& line : read(QStringLiteral("config.%1").arg(n)).split('\n')) {
            const int eq = line.indexOf(" = \"");
            // Takes only lines of the form key = "value" with exactly this key, so options without
            // a quoted value are passed over.
            if (eq < 0 || QString::fromUtf8(line.left(eq)) != key || !line.endsWith('"'))
                continue;
            QByteArray value;
            // For the line url = "a", eq is 3 and the size 9, so one character is taken from
            // position 7: the text between the quotes.
            const QByteArray quoted = line.mid(eq + 4, line.size() - eq - 5);
            for (int i = 0; i < quoted.size(); ++i) {
                char c = quoted[i];
                // Reading an escape as a pair keeps an escaped backslash followed by n from
                // turning into a line feed. Apart from n, t and r, the escaped character stands
                // for itself, as a quote does.
                if (c == '\\' && i + 1 < quoted.size()) {
                    c = quoted[++i];
                    c = c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
                }
                value += c;
            }
            values.append(QString::fromUtf8(value));
        }
        return values;
    }
    // Gives an empty string if the request had no url entry.
    QString url(int n) const { return config(n, QStringLiteral("url")).value(0); }
    // The header lines, each with its line feed.
    QByteArray headers(int n) const
    {
        QByteArray out;
        for (const QString& line : config(n, QStringLiteral("header")))
            out += line.toUtf8() + '\n';
        return out;
    }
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
        // A file that does not exist reads as empty, so asking for a request that was never made
        // is no failure by itself.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The folder with the script and its records is removed along with this object.
    QTemporaryDir dir;
};
