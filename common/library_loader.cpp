#include "library_loader.h"

#include <QFile>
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
