#include "curl_program.h"

#include "common/run_failure.h"
#include "host/main_ui.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

bool stillRunning(const GlobalParameters* parameters)
{
    return !parameters || parameters->runStatus == GlobalParameters::Running;
}

CurlOutcome failure(const QString& text)
{
    CurlOutcome outcome;
    outcome.messages.append(text);
    outcome.markFailed = outcome.failed = true;
    return outcome;
}

// The header lines in a file readable by the user only, removed when the
// request is done.
class HeaderFile {
public:
    bool write(const QStringList& lines, QString* error)
    {
        QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/dravik-curl-XXXXXX"));
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        path = pattern;
        QByteArray text;
        for (const QString& line : lines)
            text += line.toUtf8() + '\n';
        const char* p = text.constData();
        qint64 left = text.size();
        while (left > 0) {
            const ssize_t w = ::write(fd, p, size_t(left));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                *error = QString::fromLocal8Bit(std::strerror(errno));
                ::close(fd);
                return false;
            }
            p += w;
            left -= w;
        }
        ::close(fd);
        return true;
    }
    ~HeaderFile()
    {
        if (!path.isEmpty())
            ::unlink(path.constData());
    }
    QByteArray path;
};

} // namespace

QStringList curlHeaderLines(int authenMode, const QString& login, const QString& password)
{
    if (authenMode != 0) {
        const QByteArray credentials = (login + QLatin1Char(':') + password).toUtf8();
        return {QStringLiteral("Authorization: Basic ") + QString::fromLatin1(credentials.toBase64())};
    }
    return {QStringLiteral("X-ClickHouse-User: ") + login, QStringLiteral("X-ClickHouse-Key: ") + password};
}

QString defaultCurlProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../curl/curl");
}

CurlProgram::~CurlProgram()
{
    guard.cancel();
}

void CurlProgram::cancel()
{
    guard.cancel();
}

void CurlProgram::reset()
{
    guard.clear();
    headerLines.clear();
    extraArguments.clear();
}

bool CurlProgram::run(ActionItem* action, const QStringList& arguments, bool withBody, const QByteArray& head,
                      const char* body, qint64 bodySize)
{
    return report(action, perform(action->globalParameters, arguments, withBody, head, body, bodySize));
}

bool CurlProgram::report(ActionItem* action, const CurlOutcome& outcome)
{
    for (const QString& text : outcome.messages)
        MainUI::addLog(1, text);
    if (outcome.markFailed)
        markRunFailed(action);
    return outcome.failed;
}

CurlOutcome CurlProgram::perform(const GlobalParameters* parameters, const QStringList& arguments, bool withBody,
                                 const QByteArray& head, const char* body, qint64 bodySize, int bodyFile)
{
    HeaderFile headerFile;
    QString error;
    if (!headerLines.isEmpty() && !headerFile.write(headerLines, &error))
        return failure(QStringLiteral("cURL ERROR: cannot write the request headers: %1").arg(error));
    QList<QByteArray> argv{QFile::encodeName(program)};
    for (const QString& a : arguments)
        argv.append(a.toLocal8Bit());
    if (!headerLines.isEmpty())
        argv << QByteArrayLiteral("-H") << '@' + headerFile.path;
    for (const QString& a : extraArguments)
        argv.append(a.toLocal8Bit());
    const ChildInput pieces[2] = {{head.constData(), withBody ? size_t(head.size()) : 0},
                                  {body, withBody && body ? size_t(bodySize) : 0}};

    CurlOutcome outcome;
    int attemptsLeft = retry;
    for (;;) {
        const ChildResult r = runChild(guard, argv, pieces, 2, startTimeoutMs, finishTimeoutMs,
                                         withBody ? bodyFile : -1);
        switch (r.end) {
        case ChildEnd::Cancelled:
            // Stopped from outside: nothing more to say.
            outcome.failed = true;
            return outcome;
        case ChildEnd::StartFailed:
            outcome.messages.append(
                QStringLiteral("cURL ERROR: cannot start the curl program '%1': %2").arg(program, r.error));
            outcome.markFailed = outcome.failed = true;
            return outcome;
        case ChildEnd::TimedOut:
            outcome.messages.append(
                QStringLiteral("cURL ERROR: the curl program did not finish within %1 ms").arg(finishTimeoutMs));
            outcome.markFailed = outcome.failed = true;
            return outcome;
        case ChildEnd::Exited:
            break;
        }
        if (r.exitCode == 0) {
            const QByteArray output = r.output.trimmed();
            if (output.isEmpty())
                return outcome;
            outcome.messages.append(QStringLiteral("ERROR: %1\n").arg(QString::fromUtf8(output)));
            outcome.markFailed = outcome.failed = true;
            return outcome;
        }
        outcome.messages.append(QStringLiteral("cURL ERROR code %1").arg(r.exitCode));
        if (!stillRunning(parameters)) {
            outcome.failed = true;
            return outcome;
        }
        if (--attemptsLeft < 0) {
            outcome.messages.append(QStringLiteral("cURL ERROR: Error POST request"));
            outcome.markFailed = outcome.failed = true;
            return outcome;
        }
    }
}
