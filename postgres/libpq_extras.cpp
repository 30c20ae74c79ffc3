#include "libpq_extras.h"

#include "common/library_loader.h"
#include "libpq_engine.h"

#include <QCoreApplication>
#include <mutex>

namespace pgextras {

namespace {

template <typename F>
void find(void* library, const char* name, F* out)
{
    *out = reinterpret_cast<F>(findLibrarySymbol(library, name));
}

} // namespace

const Entries& entries()
{
    static std::once_flag once;
    static Entries e;
    std::call_once(once, [] {
        // The library is loaded already (by the engine); opening it again gives
        // the same copy and keeps it loaded.
        QString why;
        void* library = openLibrary(QCoreApplication::applicationDirPath() + QLatin1Char('/') + libpqFileName(),
                                           &why);
        if (!library)
            return;
        find(library, "PQflush", &e.flush);
        find(library, "PQsocket", &e.socket);
        find(library, "PQsetChunkedRowsMode", &e.chunkedRows);
        find(library, "PQsendPrepare", &e.sendPrepare);
        find(library, "PQsendDescribePrepared", &e.sendDescribePrepared);
        find(library, "PQsendQueryPrepared", &e.sendQueryPrepared);
        find(library, "PQgetCopyData", &e.getCopyData);
        find(library, "PQfreemem", &e.freemem);
    });
    return e;
}

} // namespace pgextras
