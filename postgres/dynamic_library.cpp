/*
 * Thin wrappers over dlopen, dlsym and dlclose that turn a failed load into null plus the loader's
 * text.
 */
#include "dynamic_library.h"

#include <QFile>
#include <dlfcn.h>

void* openDynamicLibrary(const QString& path, QString* error)
{
    // RTLD_NOW makes an unresolved reference fail here instead of at some later call.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && error) {
        const char* why = dlerror();
        *error = why ? QString::fromLocal8Bit(why) : QString();
    }
    return handle;
}

void* findDynamicSymbol(void* library, const char* name)
{
    return dlsym(library, name);
}

void closeDynamicLibrary(void* library)
{
    dlclose(library);
}
