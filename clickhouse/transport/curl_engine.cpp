#include "curl_engine.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>

#include <dlfcn.h>

namespace {

// Held for the whole of a load, so that readers starting together load once.
QMutex loaderMutex;

// The library's handle, or null. Loaded libraries stay for the process.
void* openLibrary(const QString& path)
{
    return dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
}

template <typename F>
void resolve(void* library, const char* name, F*& entry)
{
    entry = reinterpret_cast<F*>(dlsym(library, name));
}

} // namespace

CurlEngine& processCurlEngine()
{
    static CurlEngine engine;
    return engine;
}

QString curlLibraryName()
{
    return QStringLiteral("libcurl.so.4");
}

bool loadCurlEngine(CurlEngine& engine, const QString& folder)
{
    QMutexLocker lock(&loaderMutex);
    if (engine.curl_easy_init)
        return false;
    const QString dir = folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
    const QString path = dir + QLatin1Char('/') + curlLibraryName();
    if (!QFileInfo::exists(path))
        return true;
    void* library = openLibrary(path);
    if (!library)
        return true;
    CurlEngine loaded;
    resolve(library, "curl_easy_init", loaded.curl_easy_init);
    if (!loaded.curl_easy_init) {
        dlclose(library);
        return true;
    }
    resolve(library, "curl_easy_setopt", loaded.curl_easy_setopt);
    resolve(library, "curl_easy_perform", loaded.curl_easy_perform);
    resolve(library, "curl_easy_cleanup", loaded.curl_easy_cleanup);
    resolve(library, "curl_slist_append", loaded.curl_slist_append);
    resolve(library, "curl_slist_free_all", loaded.curl_slist_free_all);
    // A library without the rest cannot make a request; refusing it here
    // gives the clear message instead of a call through a null pointer.
    if (!loaded.complete()) {
        dlclose(library);
        return true;
    }
    CURLcode (*globalInit)(long) = nullptr;
    resolve(library, "curl_global_init", globalInit);
    if (globalInit)
        globalInit(CURL_GLOBAL_ALL);
    engine = loaded;
    return false;
}
