#include "writer_flush.h"

#include "dynamic_library.h"
#include "libpq_engine.h"

#include <QCoreApplication>
#include <mutex>

namespace pgwriter {

namespace {

using Flush = int (*)(PGconn*);

Flush resolveFlush()
{
    // The library is loaded already (by the engine); opening it again gives
    // the same copy and keeps it loaded.
    QString why;
    void* library = openDynamicLibrary(QCoreApplication::applicationDirPath() + QLatin1Char('/') + libpqFileName(), &why);
    return library ? reinterpret_cast<Flush>(findDynamicSymbol(library, "PQflush")) : nullptr;
}

} // namespace

void flushPending(PGconn* conn)
{
    static std::once_flag once;
    static Flush flush = nullptr;
    std::call_once(once, [] { flush = resolveFlush(); });
    if (flush && conn)
        flush(conn);
}

} // namespace pgwriter
