#include "library_loader.h"

#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

void* openLibrary(const QString& path, QString* error)
{
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && error) {
        const char* why = dlerror();
        *error = why ? QString::fromLocal8Bit(why) : QString();
    }
    return handle;
}

void* findLibrarySymbol(void* library, const char* name)
{
    return dlsym(library, name);
}

void closeLibrary(void* library)
{
    dlclose(library);
}

bool libraryHasEntries(const QString& path, std::initializer_list<const char*> names)
{
    if (!QFileInfo(path).isFile())
        return false;
    void* library = openLibrary(path, nullptr);
    if (!library)
        return false;
    bool complete = true;
    for (const char* name : names)
        complete = complete && findLibrarySymbol(library, name);
    closeLibrary(library);
    return complete;
}
