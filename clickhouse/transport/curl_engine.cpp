#include "curl_engine.h"

#include "common/library_loader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>

namespace {

// Held for the whole of a load, so that readers starting together load once.
QMutex loaderMutex;

template <typename F>
void resolve(void* library, const char* name, F*& entry)
{
    entry = reinterpret_cast<F*>(findLibrarySymbol(library, name));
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

bool openCurlEngine(CurlEngine& engine, const QString& folder)
{
    QMutexLocker lock(&loaderMutex);
    if (engine.curl_easy_init)
        return true;
    const QString dir = folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
    const QString path = dir + QLatin1Char('/') + curlLibraryName();
    if (!QFileInfo::exists(path))
        return false;
    void* library = openLibrary(path, nullptr);
    if (!library)
        return false;
    CurlEngine loaded;
    resolve(library, "curl_easy_init", loaded.curl_easy_init);
    if (!loaded.curl_easy_init) {
        closeLibrary(library);
        return false;
    }
    resolve(library, "curl_easy_setopt", loaded.curl_easy_setopt);
    resolve(library, "curl_easy_perform", loaded.curl_easy_perform);
    resolve(library, "curl_easy_cleanup", loaded.curl_easy_cleanup);
    resolve(library, "curl_slist_append", loaded.curl_slist_append);
    resolve(library, "curl_slist_free_all", loaded.curl_slist_free_all);
    // A library without the rest cannot make a request; refusing it here
    // gives the clear message instead of a call through a null pointer.
    if (!loaded.complete()) {
        closeLibrary(library);
        return false;
    }
    CURLcode (*globalInit)(long) = nullptr;
    resolve(library, "curl_global_init", globalInit);
    if (globalInit)
        globalInit(CURL_GLOBAL_ALL);
    engine = loaded;
    return true;
}
