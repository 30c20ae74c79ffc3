// The installation of the client components: download with the curl
// program, checksum check, unpacking (with the entry checks) into a folder
// beside the components folder, then the move into place.
#include "components_installer.h"

#include "archive_unpack.h"
#include "child_process.h"
#include "components_unpack.h"
#include "installer_messages.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace {

enum class StepEnd { Done, NotStarted, Failed, TimedOut };

struct Step {
    StepEnd end = StepEnd::NotStarted;
    QByteArray output; // what the program wrote (small: curl's status line)
    QByteArray errors; // and its error messages
};

// Runs a program in the folder and waits for it; one that outlives its wait
// is killed and counts as failed.
Step runStep(const QString& program, const QStringList& arguments, const QString& folder, int startTimeoutMs,
             int finishTimeoutMs)
{
    Step step;
    ChildProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted(startTimeoutMs)) {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(-1);
        }
        return step;
    }
    process.closeWriteChannel();
    // The waits read both channels as they fill, so neither stops curl.
    if (!process.waitForFinished(finishTimeoutMs) && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(-1);
        step.end = StepEnd::TimedOut;
        return step;
    }
    step.output = process.readAllStandardOutput();
    step.errors = process.readAllStandardError();
    step.end = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? StepEnd::Done
                                                                                       : StepEnd::Failed;
    return step;
}

// The download server must be a plain scheme and host: anything else could
// turn the address into an option of curl or another protocol.
bool plainServer(const QString& server)
{
    const QUrl url(server, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
        && !url.host().isEmpty() && url.path().isEmpty() && !url.hasQuery() && !url.hasFragment()
        && url.userInfo().isEmpty() && server.startsWith(scheme, Qt::CaseInsensitive);
}

bool isSha256(const QString& text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

// The checksum of a ".sha256" file: its first word (sha256sum writes the
// file name after it), in lower case; empty when there is none.
QString readPublishedChecksum(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QString text = QString::fromLatin1(f.read(4096)).trimmed();
    const QString word = text.section(QRegExp(QStringLiteral("\\s+")), 0, 0).toLower();
    return isSha256(word) ? word : QString();
}

QString fileSha256(const QString& path)
{
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

// The archive as it was before the download, so that a failed download
// takes back only what it wrote.
struct FileState {
    explicit FileState(const QString& path) : info(path)
    {
        existed = info.exists();
        size = info.size();
        modified = info.lastModified();
    }
    bool changed()
    {
        info.refresh();
        return info.exists() != existed || info.size() != size || info.lastModified() != modified;
    }
    QFileInfo info;
    bool existed;
    qint64 size;
    QDateTime modified;
};

class Installation {
public:
    Installation(const ComponentsPlan& p, QWidget* e)
        : plan(p), editor(e), archive(p.folder + QLatin1Char('/') + p.archiveName),
          checksumFile(archive + QStringLiteral(".sha256"))
    {
    }

    void run();

private:
    QString notInstalled() const
    {
        return QStringLiteral("ERROR: %1 Components are not installed.\n\n").arg(plan.product);
    }
    void manualMessage(const QString& reason = QString())
    {
        showInstallerMessage(editor, plan.downloadTitle,
                             notInstalled() + QStringLiteral("Please unzip manually the zip file downloaded from:\n  ")
                                 + plan.url() + QStringLiteral("\ninside the directory:\n  ")
                                 + QDir(plan.folder).absolutePath() + reason);
    }
    // An archive that is not to be unpacked does not stay.
    void refuse(const QString& title, const QString& why)
    {
        QFile::remove(archive);
        showInstallerMessage(editor, title, notInstalled() + why + QStringLiteral("\nThe archive was not unpacked."));
    }
    // Fetches url into output; on failure *why says what went wrong, as curl
    // and the server told it. Redirects are followed within the schemes the
    // server address may have (never from HTTPS down to HTTP).
    bool download(const QString& output, const QString& url, StepEnd* end, QString* why)
    {
        const QString schemes = plan.server.startsWith(QLatin1String("https"), Qt::CaseInsensitive)
            ? QStringLiteral("=https")
            : QStringLiteral("=http,https");
        const Step step = runStep(plan.curlProgram,
                                  {QStringLiteral("--globoff"), QStringLiteral("--fail"), QStringLiteral("--silent"),
                                   QStringLiteral("--show-error"), QStringLiteral("--location"),
                                   QStringLiteral("--max-redirs"), QStringLiteral("5"), QStringLiteral("--proto"),
                                   schemes, QStringLiteral("--proto-redir"), schemes, QStringLiteral("--write-out"),
                                   QStringLiteral("%{http_code}\n%{redirect_url}\n%{url_effective}\n"), QStringLiteral("--output"),
                                   output, url},
                                  plan.folder, plan.startTimeoutMs, plan.downloadTimeoutMs);
        *end = step.end;
        const QList<QByteArray> written = step.output.split('\n');
        const QByteArray status = written.value(0).trimmed();
        // Where a redirect led that was not followed: curl names it as the
        // redirect when it stopped, as the address it last tried when it
        // refused the scheme.
        QString redirect = QString::fromUtf8(written.value(1).trimmed());
        if (redirect.isEmpty() && status.startsWith('3') && written.value(2).trimmed() != url.toUtf8())
            redirect = QString::fromUtf8(written.value(2).trimmed());
        const QString curlSaid = QString::fromLocal8Bit(step.errors).trimmed();
        switch (step.end) {
        case StepEnd::NotStarted:
            *why = QStringLiteral("The curl program '%1' could not be started.").arg(plan.curlProgram);
            return false;
        case StepEnd::TimedOut:
            *why = QStringLiteral("The download did not finish within %1 seconds.").arg(plan.downloadTimeoutMs / 1000.0);
            return false;
        case StepEnd::Failed:
            *why = curlSaid.isEmpty() ? QStringLiteral("curl failed.") : curlSaid;
            break;
        case StepEnd::Done:
            if (!status.startsWith('3'))
                return true;
            *why = QStringLiteral("The server redirected the download");
            break;
        }
        if (status.size() == 3 && status != "000")
            *why += QStringLiteral(" (HTTP status %1)").arg(QString::fromLatin1(status));
        if (!redirect.isEmpty())
            *why += QStringLiteral(" to '%1', which is not followed").arg(redirect);
        if (!why->endsWith(QLatin1Char('.')))
            *why += QLatin1Char('.');
        return false;
    }
    QString unpackFolderTemplate() const
    {
        const QFileInfo folder(plan.folder);
        return folder.absolutePath() + QStringLiteral("/.") + folder.fileName() + QStringLiteral(".unpack-XXXXXX");
    }
    bool presentIn(const QString& folder) const
    {
        ComponentsPlan there = plan;
        there.folder = folder;
        return componentsPresent(there);
    }

    const ComponentsPlan& plan;
    QWidget* editor;
    const QString archive;
    const QString checksumFile;
};

void Installation::run()
{
    if (plan.createFolder)
        QDir().mkpath(plan.folder);
    if (!plainServer(plan.server)) {
        const QString what = plan.server.isEmpty()
            ? QStringLiteral("No download server is set.")
            : QStringLiteral("The download server '%1' is not a plain address such as https://downloads.example.com.")
                  .arg(plan.server);
        showInstallerMessage(editor, plan.downloadTitle,
                             notInstalled() + what
                                 + QStringLiteral("\nPlease set 'componentsServer' to the scheme and host of the "
                                                  "download server in:\n  ")
                                 + plan.settingsFile);
        return;
    }

    FileState before(archive);
    StepEnd downloaded;
    QString why;
    if (!download(plan.archiveName, plan.url(), &downloaded, &why) || !QFileInfo::exists(archive)) {
        if (before.changed())
            QFile::remove(archive); // a partial or failed transfer
        if (downloaded == StepEnd::NotStarted && plan.kind == ComponentsPlan::PostgreSql)
            showInstallerMessage(editor, QStringLiteral("Download PostgreSQL Components"),
                                 QStringLiteral("ERROR: cannot download PostgreSQL Components using curl.\n"));
        else
            manualMessage(QStringLiteral("\n\nNo archive was kept. ") + why);
        return;
    }

    // Nothing is unpacked before the archive is known to be the published one.
    const QString checksumUrl = plan.url() + QStringLiteral(".sha256");
    StepEnd fetched;
    QString checksumWhy;
    const QString published = download(plan.archiveName + QStringLiteral(".sha256"), checksumUrl, &fetched,
                                       &checksumWhy)
        ? readPublishedChecksum(checksumFile)
        : QString();
    QFile::remove(checksumFile);
    if (published.isEmpty()) {
        refuse(plan.downloadTitle, QStringLiteral("No checksum for the archive could be downloaded from:\n  ")
                                       + checksumUrl
                                       + (checksumWhy.isEmpty() ? QString() : QStringLiteral("\n") + checksumWhy));
        return;
    }
    const QString actual = fileSha256(archive);
    if (actual != published) {
        refuse(plan.downloadTitle, QStringLiteral("The downloaded archive does not match the checksum published "
                                                  "with it:\n  expected %1\n  found    %2")
                                       .arg(published, actual));
        return;
    }
    if (!plan.pinnedSha256.isEmpty() && actual != plan.pinnedSha256.toLower()) {
        refuse(plan.downloadTitle, QStringLiteral("The downloaded archive does not match the checksum set in '%1' "
                                                  "in:\n  %2\n  expected %3\n  found    %4")
                                       .arg(plan.pinnedKey, plan.settingsFile, plan.pinnedSha256.toLower(), actual));
        return;
    }

    // Beside the components folder, so that the move into place is a rename;
    // inside it when its parent cannot be written.
    auto unpacked = std::make_unique<QTemporaryDir>(unpackFolderTemplate());
    if (!unpacked->isValid())
        unpacked = std::make_unique<QTemporaryDir>(plan.folder + QStringLiteral("/.unpack-XXXXXX"));
    if (!unpacked->isValid()) {
        manualMessage();
        return;
    }
    const UnpackOutcome unpack = unpackArchive(archive, unpacked->path());
    if (!unpack.unsafeEntry.isNull()) {
        refuse(plan.unzipTitle,
               QStringLiteral("The downloaded archive holds an entry that would be written outside the "
                              "directory\n  %1:\n  %2")
                   .arg(QDir(plan.folder).absolutePath(), unpack.unsafeEntry));
        return;
    }
    if (unpack.unreadable) {
        refuse(plan.unzipTitle, QStringLiteral("The downloaded file is not a usable zip archive: %1.").arg(unpack.error));
        return;
    }
    showInstallerMessage(editor, plan.downloadTitle,
                         plan.product + QStringLiteral(" Components are now downloaded.\nUnzipping..."));
    // An archive that cannot be read to its end may have left truncated
    // files: nothing of it is moved. The archive stays for a manual
    // installation.
    if (!unpack.ok) {
        manualMessage(QStringLiteral("\n\nThe archive could not be unpacked: %1.").arg(unpack.error));
        return;
    }
    if (!presentIn(unpacked->path())) {
        manualMessage();
        return;
    }
    if (!moveUnpackedInto(unpacked->path(), plan.folder, &why)) {
        manualMessage(QStringLiteral("\n\nThe unpacked files could not be put in place: %1.").arg(why));
        return;
    }
    if (!componentsPresent(plan)) {
        manualMessage();
        return;
    }
    if (plan.kind == ComponentsPlan::Oracle)
        showInstallerMessage(editor, plan.installTitle, QStringLiteral("Success!\nOCI Components are installed."));
    else
        showInstallerMessage(editor, plan.installTitle,
                             QStringLiteral("SUCCESS: PostgreSQL Components are now installed..."));
    QFile::remove(archive);
}

} // namespace

void installComponents(const ComponentsPlan& plan, QWidget* editor)
{
    // The message boxes run event loops, in which the link can be activated
    // again.
    static bool busy = false;
    if (busy)
        return;
    busy = true;
    Installation(plan, editor).run();
    busy = false;
}

void installOracleComponents(QWidget* editor, ClientProbe probe)
{
    installComponents(oracleComponentsPlan(probe), editor);
}

void installPostgresComponents(QWidget* editor, ClientProbe probe)
{
    installComponents(postgresComponentsPlan(probe), editor);
}
