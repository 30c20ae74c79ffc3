// The installation of the client components: download with the curl
// program, checksum check, unpacking (with the entry checks) into a folder
// beside the components folder, then the move into place.
#include "components_installer.h"

#include "archive_unpack.h"
#include "components_unpack.h"
#include "installer_messages.h"
#include "installer_step.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>

#include <memory>

namespace {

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

class Installation {
public:
    Installation(const ComponentsPlan& p, QWidget* e) : plan(p), editor(e), folder(QDir(p.folder).absolutePath()) {}

    void run();

private:
    QString notInstalled() const
    {
        return QStringLiteral("ERROR: %1 Components are not installed.\n\n").arg(plan.product);
    }
    void error(const QString& title, const QString& text)
    {
        showInstallerMessage(editor, InstallerMessageKind::Error, title, text);
    }
    // A failure that changed nothing in the components folder: the archive
    // and everything unpacked from it are gone again.
    void failed(const QString& title, const QString& why)
    {
        error(title, notInstalled() + why + QStringLiteral("\n\nNothing was changed in:\n  ") + folder);
    }
    void cannotWrite()
    {
        error(plan.downloadTitle,
              notInstalled()
                  + QStringLiteral("The directory\n  %1\ncannot be written by this user, so the components cannot be "
                                   "put there.\nInstall the client with the system's packages instead (see the "
                                   "guide's page \"Installing\"), or run the installation as the owner of the "
                                   "directory.")
                        .arg(folder));
    }
    // Fetches url into output; on failure *why says what went wrong, as curl
    // and the server told it. Redirects are followed within the schemes the
    // server address may have (never from HTTPS down to HTTP).
    bool download(const QString& output, const QString& url, StepEnd* end, QString* why)
    {
        const QString schemes = plan.server.startsWith(QLatin1String("https"), Qt::CaseInsensitive)
            ? QStringLiteral("=https")
            : QStringLiteral("=http,https");
        StepView view;
        view.parent = editor;
        view.title = plan.downloadTitle;
        view.label = QStringLiteral("Downloading %1 Components from:\n  %2").arg(plan.product, url);
        view.growingFile = output;
        const Step step = runStep(plan.curlProgram,
                                  {QStringLiteral("--globoff"), QStringLiteral("--fail"), QStringLiteral("--silent"),
                                   QStringLiteral("--show-error"), QStringLiteral("--location"),
                                   QStringLiteral("--max-redirs"), QStringLiteral("5"), QStringLiteral("--proto"),
                                   schemes, QStringLiteral("--proto-redir"), schemes, QStringLiteral("--write-out"),
                                   QStringLiteral("%{http_code}\n%{redirect_url}\n%{url_effective}\n"), QStringLiteral("--output"),
                                   output, url},
                                  folder, plan.startTimeoutMs, plan.downloadTimeoutMs, view);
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
        case StepEnd::Cancelled:
            *why = QStringLiteral("The download was cancelled.");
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
    // A hidden file in the components folder that goes when the
    // installation ends, whatever its end.
    std::unique_ptr<QTemporaryFile> scratchFile(const QString& name) const
    {
        auto file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/.") + name
                                                     + QStringLiteral(".download-XXXXXX"));
        if (!file->open())
            return nullptr;
        file->close(); // curl writes it by its name
        return file;
    }
    QString unpackFolderTemplate() const
    {
        const QFileInfo info(folder);
        return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".unpack-XXXXXX");
    }
    bool presentIn(const QString& there) const
    {
        ComponentsPlan other = plan;
        other.folder = there;
        return componentsPresent(other);
    }

    const ComponentsPlan& plan;
    QWidget* editor;
    const QString folder;
};

// A folder made for an installation goes again when nothing was put into it
// (a cancel or a failure): rmdir leaves a folder that holds anything.
struct MadeFolder {
    QString path;
    ~MadeFolder()
    {
        if (!path.isEmpty())
            QDir().rmdir(path);
    }
};

void Installation::run()
{
    MadeFolder made;
    if (plan.createFolder && !QFileInfo::exists(folder)) {
        QDir().mkpath(folder);
        made.path = folder;
    }
    if (!plainServer(plan.server)) {
        const QString what = plan.server.isEmpty()
            ? QStringLiteral("No download server is set.")
            : QStringLiteral("The download server '%1' is not a plain address such as https://downloads.example.com.")
                  .arg(plan.server);
        error(plan.downloadTitle, notInstalled() + what
                                      + QStringLiteral("\nPlease set 'componentsServer' to the scheme and host of the "
                                                       "download server in:\n  ")
                                      + plan.settingsFile);
        return;
    }
    // The archive is downloaded under a name of its own, so that an
    // "oci.zip" of the user's is not touched, and goes whatever happens.
    const std::unique_ptr<QTemporaryFile> archiveFile = scratchFile(plan.archiveName);
    const std::unique_ptr<QTemporaryFile> checksumFile =
        archiveFile ? scratchFile(plan.archiveName + QStringLiteral(".sha256")) : nullptr;
    if (!archiveFile || !checksumFile) {
        cannotWrite();
        return;
    }
    const QString archive = archiveFile->fileName();

    StepEnd downloaded;
    QString why;
    if (!download(archive, plan.url(), &downloaded, &why)) {
        if (downloaded == StepEnd::Cancelled)
            return; // the user knows; nothing was changed
        if (downloaded == StepEnd::NotStarted && plan.kind == ComponentsPlan::PostgreSql)
            error(QStringLiteral("Download PostgreSQL Components"),
                  QStringLiteral("ERROR: cannot download PostgreSQL Components using curl.\n"));
        else
            failed(plan.downloadTitle,
                   QStringLiteral("The archive could not be downloaded from:\n  %1\n%2").arg(plan.url(), why));
        return;
    }

    // Nothing is unpacked before the archive is known to be the published one.
    const QString checksumUrl = plan.url() + QStringLiteral(".sha256");
    StepEnd fetched;
    QString checksumWhy;
    const bool gotChecksum = download(checksumFile->fileName(), checksumUrl, &fetched, &checksumWhy);
    if (fetched == StepEnd::Cancelled)
        return;
    const QString published = gotChecksum ? readPublishedChecksum(checksumFile->fileName()) : QString();
    if (published.isEmpty()) {
        failed(plan.downloadTitle, QStringLiteral("No checksum for the archive could be downloaded from:\n  ")
                                       + checksumUrl
                                       + (checksumWhy.isEmpty() ? QString() : QStringLiteral("\n") + checksumWhy));
        return;
    }
    const QString actual = fileSha256(archive);
    if (actual != published) {
        failed(plan.downloadTitle, QStringLiteral("The downloaded archive does not match the checksum published "
                                                  "with it:\n  expected %1\n  found    %2")
                                       .arg(published, actual));
        return;
    }
    if (!plan.pinnedSha256.isEmpty() && actual != plan.pinnedSha256.toLower()) {
        failed(plan.downloadTitle, QStringLiteral("The downloaded archive does not match the checksum set in '%1' "
                                                  "in:\n  %2\n  expected %3\n  found    %4")
                                       .arg(plan.pinnedKey, plan.settingsFile, plan.pinnedSha256.toLower(), actual));
        return;
    }

    // Beside the components folder, so that the move into place is a rename;
    // inside it when its parent cannot be written.
    auto unpacked = std::make_unique<QTemporaryDir>(unpackFolderTemplate());
    if (!unpacked->isValid())
        unpacked = std::make_unique<QTemporaryDir>(folder + QStringLiteral("/.unpack-XXXXXX"));
    if (!unpacked->isValid()) {
        cannotWrite();
        return;
    }
    const UnpackOutcome unpack = unpackArchive(archive, unpacked->path());
    if (!unpack.unsafeEntry.isNull()) {
        failed(plan.unzipTitle, QStringLiteral("The downloaded archive holds an entry that would be written outside "
                                               "the directory\n  %1:\n  %2")
                                    .arg(folder, unpack.unsafeEntry));
        return;
    }
    if (!unpack.repeatedEntry.isNull()) {
        failed(plan.unzipTitle,
               QStringLiteral("The downloaded archive holds two entries named '%1'.").arg(unpack.repeatedEntry));
        return;
    }
    if (unpack.unreadable) {
        failed(plan.unzipTitle, QStringLiteral("The downloaded file is not a usable zip archive: %1.").arg(unpack.error));
        return;
    }
    showInstallerMessage(editor, InstallerMessageKind::Information, plan.downloadTitle,
                         plan.product + QStringLiteral(" Components are now downloaded.\nUnzipping..."));
    // An archive that cannot be read to its end may have left truncated
    // files: nothing of it is moved.
    if (!unpack.ok) {
        failed(plan.unzipTitle, QStringLiteral("The archive could not be unpacked: %1.").arg(unpack.error));
        return;
    }
    if (!presentIn(unpacked->path())) {
        failed(plan.unzipTitle,
               QStringLiteral("The archive holds no %1 client library that loads.").arg(plan.product));
        return;
    }
    if (!moveUnpackedInto(unpacked->path(), folder, &why)) {
        failed(plan.installTitle, QStringLiteral("The unpacked files could not be put in place: %1.").arg(why));
        return;
    }
    if (!componentsPresent(plan)) {
        error(plan.installTitle, notInstalled()
                                     + QStringLiteral("The client library put in place in\n  %1\ndoes not load.")
                                           .arg(folder));
        return;
    }
    if (plan.kind == ComponentsPlan::Oracle)
        showInstallerMessage(editor, InstallerMessageKind::Information, plan.installTitle,
                             QStringLiteral("Success!\nOCI Components are installed."));
    else
        showInstallerMessage(editor, InstallerMessageKind::Information, plan.installTitle,
                             QStringLiteral("SUCCESS: PostgreSQL Components are now installed..."));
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
