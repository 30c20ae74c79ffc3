// The installation of the client components: download with the curl
// program, checksum and entry checks, unzip into a folder beside the
// components folder, then the move into place.
#include "components_installer.h"

#include "child_process.h"
#include "components_unpack.h"
#include "installer_messages.h"
#include "zip_entries.h"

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

// Runs a program in the folder and waits for it; one that outlives its wait
// is killed and counts as failed.
StepEnd runStep(const QString& program, const QStringList& arguments, const QString& folder, int startTimeoutMs,
                int finishTimeoutMs)
{
    ChildProcess process;
    process.setWorkingDirectory(folder);
    // Nothing reads their output: a full pipe must not stop them.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted(startTimeoutMs)) {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(-1);
        }
        return StepEnd::NotStarted;
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(finishTimeoutMs) && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(-1);
        return StepEnd::TimedOut;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? StepEnd::Done
                                                                                    : StepEnd::Failed;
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
    StepEnd download(const QString& output, const QString& url)
    {
        return runStep(plan.curlProgram,
                       {QStringLiteral("--globoff"), QStringLiteral("--fail"), QStringLiteral("--silent"),
                        QStringLiteral("--show-error"), QStringLiteral("--output"), output, url},
                       plan.folder, plan.startTimeoutMs, plan.downloadTimeoutMs);
    }
    QString unpackFolderTemplate() const
    {
        const QFileInfo folder(plan.folder);
        return folder.absolutePath() + QStringLiteral("/.") + folder.fileName() + QStringLiteral(".unpack-XXXXXX");
    }
    bool probesIn(const QString& folder) const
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
    const StepEnd downloaded = download(plan.archiveName, plan.url());
    if (downloaded != StepEnd::Done || !QFileInfo::exists(archive)) {
        if (before.changed())
            QFile::remove(archive); // a partial or failed transfer
        if (downloaded == StepEnd::NotStarted && plan.kind == ComponentsPlan::PostgreSql)
            showInstallerMessage(editor, QStringLiteral("Download PostgreSQL Components"),
                                 QStringLiteral("ERROR: cannot download PostgreSQL Components using curl.\n"));
        else
            manualMessage();
        return;
    }

    // Nothing is unpacked before the archive is known to be the published one.
    const QString checksumUrl = plan.url() + QStringLiteral(".sha256");
    const StepEnd fetched = download(plan.archiveName + QStringLiteral(".sha256"), checksumUrl);
    const QString published = fetched == StepEnd::Done ? readPublishedChecksum(checksumFile) : QString();
    QFile::remove(checksumFile);
    if (published.isEmpty()) {
        refuse(plan.downloadTitle,
               QStringLiteral("No checksum for the archive could be downloaded from:\n  ") + checksumUrl);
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

    QVector<ZipEntry> entries;
    QString why;
    if (!readZipEntries(archive, &entries, &why)) {
        refuse(plan.unzipTitle, QStringLiteral("The downloaded file is not a usable zip archive: %1.").arg(why));
        return;
    }
    const QString unsafe = unsafeZipEntry(entries);
    if (!unsafe.isNull()) {
        refuse(plan.unzipTitle,
               QStringLiteral("The downloaded archive holds an entry that would be written outside the "
                              "directory\n  %1:\n  %2")
                   .arg(QDir(plan.folder).absolutePath(), unsafe));
        return;
    }

    showInstallerMessage(editor, plan.downloadTitle,
                         plan.product + QStringLiteral(" Components are now downloaded.\nUnzipping..."));
    // Beside the components folder, so that the move into place is a rename;
    // inside it when its parent cannot be written.
    auto unpacked = std::make_unique<QTemporaryDir>(unpackFolderTemplate());
    if (!unpacked->isValid())
        unpacked = std::make_unique<QTemporaryDir>(plan.folder + QStringLiteral("/.unpack-XXXXXX"));
    if (!unpacked->isValid()) {
        manualMessage();
        return;
    }
    const QString unpackedPath = unpacked->path();
    const StepEnd unzipped = runStep(plan.unzipProgram,
                                     {QStringLiteral("-o"), QStringLiteral("-qq"), archive, QStringLiteral("-d"),
                                      unpackedPath},
                                     plan.folder, plan.startTimeoutMs, plan.unzipTimeoutMs);
    const QString strange = unsafeUnpackedPath(unpackedPath);
    if (!strange.isEmpty()) {
        refuse(plan.unzipTitle,
               QStringLiteral("The downloaded archive holds an entry that would be written outside the "
                              "directory\n  %1:\n  %2")
                   .arg(QDir(plan.folder).absolutePath(), strange));
        return;
    }
    // An unzip that failed may have left truncated files: nothing of it is
    // moved. The archive stays for a manual installation.
    if (unzipped != StepEnd::Done || !probesIn(unpackedPath)) {
        manualMessage();
        return;
    }
    if (!moveUnpackedInto(unpackedPath, plan.folder, &why)) {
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

void installOracleComponents(QWidget* editor)
{
    installComponents(oracleComponentsPlan(), editor);
}

void installPostgresComponents(QWidget* editor)
{
    installComponents(postgresComponentsPlan(), editor);
}
