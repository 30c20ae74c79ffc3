#include "curl_program.h"

#include "http_address.h"

#include "retry_policy.h"

#include "common/run_failure.h"
#include "host/main_ui.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

bool stillRunning(const GlobalParameters* parameters)
{
    return !parameters || parameters->runStatus == GlobalParameters::Running;
}

// A stop ends the pause before a retry: a request not yet sent is not
// waited for.
constexpr int kPauseSliceMs = 50;

CurlOutcome failure(const QString& text)
{
    CurlOutcome outcome;
    outcome.messages.append(text);
    outcome.markFailed = outcome.failed = true;
    return outcome;
}

// Marks the status curl writes after the response body.
const char kStatusMark[] = "\n#dravik-http-status:";

// A string of curl's configuration syntax.
QByteArray configString(const QString& text)
{
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out + '"';
}

// The configuration in an anonymous memory file, closed when done.
class ConfigFile {
public:
    ~ConfigFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool write(const QByteArray& text, QString* error)
    {
        fd = ::memfd_create("dravik-curl-config", MFD_CLOEXEC);
        if (fd < 0) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        const char* p = text.constData();
        qint64 left = text.size();
        while (left > 0) {
            const ssize_t w = ::write(fd, p, size_t(left));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                *error = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
            p += w;
            left -= w;
        }
        return true;
    }
    int fd = -1;
};

// The status curl wrote after the response, and where a redirect points
// (empty: none), taken off the output; 0 when it wrote none (a -w of the
// user's replaced it).
int takeStatus(QByteArray* output, QByteArray* location)
{
    const int mark = output->lastIndexOf(kStatusMark);
    if (mark < 0)
        return 0;
    const QByteArray written = output->mid(mark + int(sizeof kStatusMark) - 1).trimmed();
    const int blank = written.indexOf(' ');
    *location = blank < 0 ? QByteArray() : written.mid(blank + 1).trimmed();
    output->truncate(mark);
    return (blank < 0 ? written : written.left(blank)).toInt();
}

} // namespace

QStringList curlHeaderLines(int authenMode, const QString& login, const QString& password)
{
    if (authenMode != 0) {
        const QByteArray credentials = (login + QLatin1Char(':') + password).toUtf8();
        return {QStringLiteral("Authorization: Basic ") + QString::fromLatin1(credentials.toBase64())};
    }
    return {QStringLiteral("X-ClickHouse-User: ") + login, QStringLiteral("X-ClickHouse-Key: ") + password};
}

QByteArray curlConfig(const QString& url, const QStringList& headerLines)
{
    QByteArray text = "url = " + configString(url) + '\n';
    for (const QString& line : headerLines)
        text += "header = " + configString(line) + '\n';
    text += "proto = \"=http,https\"\nproto-redir = \"=http,https\"\n";
    text += "write-out = " + configString(QString::fromLatin1(kStatusMark) + QStringLiteral("%{http_code} %{redirect_url}")) + '\n';
    return text;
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

bool CurlProgram::request(ActionItem* action, const QString& url, const QStringList& arguments, bool withBody,
                          const QByteArray& head, const char* body, qint64 bodySize)
{
    return reportOutcome(action, perform(action->globalParameters, url, arguments, withBody, head, body, bodySize));
}

bool CurlProgram::reportOutcome(ActionItem* action, const CurlOutcome& outcome)
{
    for (const QString& text : outcome.messages)
        MainUI::addLog(1, text);
    if (outcome.markFailed)
        markRunFailed(action);
    return !outcome.failed;
}

bool CurlProgram::pauseWhileRunning(int ms, const GlobalParameters* parameters)
{
    for (int left = ms; left > 0; left -= kPauseSliceMs) {
        if (!stillRunning(parameters) || !guard.pause(std::min(left, kPauseSliceMs)))
            return false;
    }
    return stillRunning(parameters);
}

CurlOutcome CurlProgram::perform(const GlobalParameters* parameters, const QString& url, const QStringList& arguments,
                                 bool withBody, const QByteArray& head, const char* body, qint64 bodySize,
                                 int bodyFile, QByteArray* answer)
{
    ConfigFile config;
    QString error;
    if (!config.write(curlConfig(url, headerLines), &error))
        return failure(QStringLiteral("cURL ERROR: cannot hand the request to the curl program: %1").arg(error));
    QList<QByteArray> argv{QFile::encodeName(program)};
    for (const QString& a : arguments)
        argv.append(a.toLocal8Bit());
    argv << QByteArrayLiteral("-K") << QByteArrayLiteral("/dev/fd/") + QByteArray::number(kInheritedFd);
    for (const QString& a : extraArguments)
        argv.append(a.toLocal8Bit());
    const ChildInput pieces[2] = {{head.constData(), withBody ? size_t(head.size()) : 0},
                                  {body, withBody && body ? size_t(bodySize) : 0}};

    CurlOutcome outcome;
    int attempt = 0;
    for (;;) {
        ++attempt;
        const ChildResult r = runChild(guard, argv, pieces, 2, finishTimeoutMs,
                                       withBody ? bodyFile : -1, config.fd);
        switch (r.end) {
        case ChildEnd::Cancelled:
            // Stopped from outside: nothing more to say.
            outcome.failed = true;
            outcome.unanswered = withBody && r.started;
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
            outcome.unanswered = withBody;
            return outcome;
        case ChildEnd::Exited:
            break;
        }
        if (r.exitCode == 0) {
            QByteArray output = r.output;
            QByteArray location;
            const int status = takeStatus(&output, &location);
            output = output.trimmed();
            if (status != 0 && status != 200) {
                // The server's own message names its error; anything else
                // (a proxy's page, a redirect, which is not followed) needs
                // the status to make sense.
                const QString text = QString::fromUtf8(output);
                const QString pointing =
                    location.isEmpty()
                        ? QString()
                        : QStringLiteral(", pointing to '%1'").arg(addressForLog(QString::fromUtf8(location)));
                outcome.messages.append(text.startsWith(QLatin1String("Code: "))
                                            ? QStringLiteral("ERROR: %1\n").arg(text)
                                            : QStringLiteral("ERROR: HTTP status %1%2: %3\n")
                                                  .arg(status)
                                                  .arg(pointing, text));
                outcome.markFailed = outcome.failed = true;
                return outcome;
            }
            if (answer) {
                *answer = output;
                return outcome;
            }
            if (output.isEmpty())
                return outcome;
            outcome.messages.append(QStringLiteral("ERROR: %1\n").arg(QString::fromUtf8(output)));
            outcome.markFailed = outcome.failed = true;
            return outcome;
        }
        outcome.messages.append(QStringLiteral("cURL ERROR code %1").arg(r.exitCode));
        outcome.unanswered = withBody && !failedBeforeConnecting(r.exitCode);
        if (!stillRunning(parameters)) {
            outcome.failed = true;
            return outcome;
        }
        // Only a request that cannot have reached the server is sent again:
        // anything else may have been stored already.
        if (!failedBeforeConnecting(r.exitCode) || attempt > retry) {
            outcome.messages.append(QStringLiteral("cURL ERROR: Error POST request"));
            outcome.markFailed = outcome.failed = true;
            return outcome;
        }
        if (!pauseWhileRunning(retryPauseMs(attempt), parameters)) {
            outcome.failed = true;
            return outcome;
        }
    }
}
