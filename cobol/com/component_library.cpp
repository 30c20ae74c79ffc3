// Component libraries stay loaded for the life of the process: objects they
// made may outlive every reference the layer keeps.
#include "component_library.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <dlfcn.h>

ClassObjectEntry loadClassObjectEntry(const QString& path, QString* error)
{
    static QMutex mutex;
    static QHash<QString, ClassObjectEntry> loaded;
    QMutexLocker lock(&mutex);
    const auto found = loaded.constFind(path);
    if (found != loaded.constEnd())
        return found.value();
    void* library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        *error = why ? QString::fromLocal8Bit(why) : QStringLiteral("cannot load %1").arg(path);
        return nullptr;
    }
    auto entry = reinterpret_cast<ClassObjectEntry>(dlsym(library, "DllGetClassObject"));
    if (!entry) {
        *error = QStringLiteral("%1 has no entry DllGetClassObject").arg(path);
        dlclose(library);
        return nullptr;
    }
    loaded.insert(path, entry);
    return entry;
}
