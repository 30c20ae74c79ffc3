#include "libpq_extras.h"

#include "common/library_loader.h"
#include "libpq_engine.h"

#include <QCoreApplication>
#include <mutex>

namespace pgextras {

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
        e.flush = reinterpret_cast<Flush>(findLibrarySymbol(library, "PQflush"));
        e.socket = reinterpret_cast<Socket>(findLibrarySymbol(library, "PQsocket"));
        e.chunkedRows = reinterpret_cast<ChunkedRows>(findLibrarySymbol(library, "PQsetChunkedRowsMode"));
    });
    return e;
}

} // namespace pgextras
