#include "oci_library.h"

#include "common/library_loader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <atomic>

OciEntryPoints ociApi;

namespace {

QMutex& loaderMutex()
{
    static QMutex mutex;
    return mutex;
}

QString& folderOverride()
{
    static QString folder;
    return folder;
}

std::atomic<bool> unstable{false};

const char kLibraryName[] = "libclntsh.so";
const char kClientVariable[] = "DRAVIK_ORACLE_CLIENT";
// Beside the application folder: where a real client goes (no package has
// files there), and where the stand-in package puts the stand-in.
const char kClientFolder[] = "oracle-client";
const char kStandInFolder[] = "oracle";

} // namespace

QString chooseOciLibrary(const QString& named, const QString& applicationFolder)
{
    auto in = [](const QString& folder) {
        return QFileInfo(folder).absoluteFilePath() + QLatin1Char('/') + QLatin1String(kLibraryName);
    };
    // A client named by the user is the only one looked at: falling back to
    // another would hide a wrong name.
    if (!named.isEmpty())
        return QFileInfo(named).isDir() ? in(named) : QFileInfo(named).absoluteFilePath();
    const QString client = in(applicationFolder + QStringLiteral("/../") + QLatin1String(kClientFolder));
    if (QFileInfo::exists(client))
        return client;
    return in(applicationFolder + QStringLiteral("/../") + QLatin1String(kStandInFolder));
}

QString ociLibraryPath()
{
    if (!folderOverride().isEmpty())
        return QFileInfo(folderOverride()).absoluteFilePath() + QLatin1Char('/') + QLatin1String(kLibraryName);
    return chooseOciLibrary(qEnvironmentVariable(kClientVariable), QCoreApplication::applicationDirPath());
}

bool openOciLibrary(QString* problem, QString* reason)
{
    QMutexLocker lock(&loaderMutex());
    problem->clear();
    reason->clear();
    if (ociLoaded())
        return true;

    const QString path = ociLibraryPath();
    if (!QFileInfo::exists(path))
        return false;
    void* library = openLibrary(path, reason);
    if (!library)
        return false;

    // Resolve everything before publishing: the table is either complete or
    // empty, so no action ever calls a missing entry point.
    OciEntryPoints table;
    const char* missing = nullptr;
#define DRAVIK_OCI_RESOLVE(field, name, type)                                       \
    table.field = reinterpret_cast<type>(findLibrarySymbol(library, #name));       \
    if (!table.field && !missing)                                                  \
        missing = #name;
    DRAVIK_OCI_ENTRIES(DRAVIK_OCI_RESOLVE)
#undef DRAVIK_OCI_RESOLVE
    if (missing) {
        closeLibrary(library);
        *problem = QStringLiteral("\nERROR: The Oracle OCI library '%1' is not usable: it has no entry point %2.\n")
                       .arg(path, QLatin1String(missing));
        return false;
    }
    // ServerAttach last: it tells other threads the table is ready.
    oci::ServerAttachFn attach = table.ServerAttach;
    table.ServerAttach = nullptr;
    ociApi = table;
    std::atomic_thread_fence(std::memory_order_release);
    ociApi.ServerAttach = attach;
    return true;
}

bool ociUnstable()
{
    return unstable.load();
}

void setOciUnstable()
{
    unstable = true;
}

void setOciLibraryFolderForTests(const QString& folder)
{
    QMutexLocker lock(&loaderMutex());
    folderOverride() = folder;
}
