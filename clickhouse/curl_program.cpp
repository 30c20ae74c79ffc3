/*
 * Runs the curl executable as a child process and turns its exit code and output into success, a
 * retry or a failed run. run() writes the header lines to a temporary file, starts the child,
 * feeds it head and body, and waits for it to end, blocking the calling thread. Exit code 0 with
 * blank output is success, exit code 0 with text is an error to report, and other codes are
 * retried. One process object serves successive calls until reset() kills and deletes it.
 */
#include "curl_program.h"

#include "common/run_failure.h"
#include "host/main_ui.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryFile>

#include <csignal>
#include <sys/prctl.h>

namespace {

// A child that ends with the host process, so that no curl outlives it.
class ChildProcess : public QProcess {
protected:
    // The setting survives the exec of curl. Linux ties it to the thread that started the child,
    // so that thread has to live as long as the request.
    void setupChildProcess() override { prctl(PR_SET_PDEATHSIG, SIGKILL); }
};

// An action without globalParameters counts as running, so run() goes on retrying for it.
bool stillRunning(const ActionItem* action)
{
    return !action->globalParameters || action->globalParameters->runStatus == GlobalParameters::Running;
}

} // namespace

// Any nonzero mode gives a single Basic line: login "u" and password "p" are joined to "u:p" and
// sent as "dTpw".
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
    reset();
}

void CurlProgram::reset()
{
    if (process) {
        QProcess* p = process;
        process = nullptr;
        if (p->state() != QProcess::NotRunning) {
            // The wait has no time limit, so the child is gone before its QProcess is deleted.
            p->kill();
            p->waitForFinished(-1);
        }
        delete p;
    }
    headerLines.clear();
    extraArguments.clear();
}

bool CurlProgram::run(ActionItem* action, const QStringList& arguments, bool withBody, const QByteArray& head,
                      const char* body, qint64 bodySize)
{
    if (!process)
        process = new ChildProcess;
    // Created readable by the user only; removed when the request is done.
    QTemporaryFile headerFile(QDir::tempPath() + QStringLiteral("/dravik-curl-XXXXXX"));
    if (!headerFile.open())
        return failRun(action, QStringLiteral("cURL ERROR: cannot write the request headers: %1")
                                   .arg(headerFile.errorString()));
    for (const QString& line : headerLines)
        headerFile.write(line.toUtf8() + '\n');
    // curl opens this file by name, so the lines must have left Qt's buffer before the child
    // starts.
    if (!headerFile.flush())
        return failRun(action, QStringLiteral("cURL ERROR: cannot write the request headers: %1")
                                   .arg(headerFile.errorString()));
    QStringList all = arguments;
    if (!headerLines.isEmpty())
        all << QStringLiteral("-H") << QLatin1Char('@') + headerFile.fileName();
    all += extraArguments;

    // Counts retries, not attempts: 5 allows six starts, as the sixth failure takes the counter to
    // -1. With 0 there is one start.
    int attemptsLeft = retry;
    for (;;) {
        process->start(program, all, QIODevice::ReadWrite);
        if (!process->waitForStarted(startTimeoutMs))
            return failRun(action, QStringLiteral("cURL ERROR: cannot start the curl program '%1': %2")
                                       .arg(program, process->errorString()));
        if (withBody) {
            process->write(head);
            process->write(body, bodySize);
        }
        // Ends curl's standard input once the pending bytes are written; a curl reading its body
        // from there would otherwise wait for more.
        process->closeWriteChannel();
        if (!process->waitForFinished(finishTimeoutMs)) {
            process->kill();
            process->waitForFinished(-1);
            return failRun(action, QStringLiteral("cURL ERROR: the curl program did not finish within %1 ms")
                                       .arg(finishTimeoutMs));
        }
        const bool normal = process->exitStatus() == QProcess::NormalExit;
        // A crashed or killed child counts as code -1 and is retried like a connection error. A
        // timeout, handled above, is not.
        const int code = normal ? process->exitCode() : -1;
        if (code == 0) {
            const QByteArray output = process->readAllStandardOutput().trimmed();
            if (output.isEmpty())
                return false;
            return failRun(action, QStringLiteral("ERROR: %1\n").arg(QString::fromUtf8(output)));
        }
        MainUI::addLog(1, QStringLiteral("cURL ERROR code %1").arg(code));
        // A stopped run returns failure without failRun(), so the stop itself is not recorded as
        // an error.
        if (!stillRunning(action))
            return true;
        if (--attemptsLeft < 0)
            return failRun(action, QStringLiteral("cURL ERROR: Error POST request"));
    }
}
