/*
 * Loads libpq once per process and fills pq with its entry points. openLibpqEngine works under one
 * mutex: it returns at once when the table is filled, otherwise it finds the file, loads it,
 * resolves the listed names into a local table and copies that to pq only when complete. A failure
 * leaves pq empty, so a later call tries again. Callers need a true result before they call
 * through pq.
 */
#include "libpq_engine.h"

#include "common/library_loader.h"

#include "host/main_ui.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

LibpqEngine pq;

namespace {

QMutex& loaderMutex()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

QString libpqFileName()
{
    return QStringLiteral("libpq.so.5");
}

bool openLibpqEngine(const QString& folder)
{
    QMutexLocker lock(&loaderMutex());
    // PQsetdbLogin doubles as the ready flag. Once it is set, folder is no longer looked at.
    if (pq.PQsetdbLogin)
        return true;

    const QString dir = folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
    const QString path = dir + QLatin1Char('/') + libpqFileName();
    if (!QFileInfo::exists(path)) {
        MainUI::addLog(1, QStringLiteral("\nERROR: Cannot load/find PostgreSQL %1:\nI am searching for '%2'.\n"
                                         "Please install (or update) Additional Components to access PostgreSQL "
                                         "first.\n")
                              .arg(libpqFileName(), path));
        return false;
    }

    QString why;
    void* library = openLibrary(path, &why);
    if (!library) {
        MainUI::addLog(1, QStringLiteral("\nERROR: Cannot load the PostgreSQL library '%1':\n%2\n").arg(path, why));
        return false;
    }

    // Resolve everything before publishing: the table is either complete or
    // empty, so no action ever calls a missing entry point.
    LibpqEngine table;
    const char* missing = nullptr;
#define DRAVIK_LIBPQ_RESOLVE(name, result, params)                                                           \
    table.name = reinterpret_cast<result(*) params>(findLibrarySymbol(library, #name));                       \
    if (!table.name && !missing)                                                                             \
        missing = #name;
    DRAVIK_LIBPQ_ENTRIES(DRAVIK_LIBPQ_RESOLVE)
#undef DRAVIK_LIBPQ_RESOLVE
    if (missing) {
        // Nothing points into the library yet, as pq has not been touched.
        closeLibrary(library);
        MainUI::addLog(1, QStringLiteral("\nERROR: The PostgreSQL library '%1' is not usable: it has no entry point "
                                         "%2.\n")
                              .arg(path, QLatin1String(missing)));
        return false;
    }
    // The handle is dropped without closing, which keeps these pointers valid until the process
    // ends.
    pq = table;
    return true;
}
