// Component libraries stay loaded for the life of the process: objects they
// made may outlive every reference the layer keeps.
#include "component_library.h"

#include "common/library_loader.h"

#include <QHash>
#include <QMutex>

ClassObjectEntry loadClassObjectEntry(const QString& path, QString* error)
{
    static QMutex mutex;
    static QHash<QString, ClassObjectEntry> loaded;
    QMutexLocker lock(&mutex);
    const auto found = loaded.constFind(path);
    if (found != loaded.constEnd())
        return found.value();
    void* library = openLibrary(path, error);
    if (!library) {
        if (error->isEmpty())
            *error = QStringLiteral("cannot load %1").arg(path);
        return nullptr;
    }
    auto entry = reinterpret_cast<ClassObjectEntry>(findLibrarySymbol(library, "DllGetClassObject"));
    if (!entry) {
        *error = QStringLiteral("%1 has no entry DllGetClassObject").arg(path);
        closeLibrary(library);
        return nullptr;
    }
    loaded.insert(path, entry);
    return entry;
}
