#include "libpq_extras.h"

#include "dynamic_library.h"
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
        void* library = openDynamicLibrary(QCoreApplication::applicationDirPath() + QLatin1Char('/') + libpqFileName(),
                                           &why);
        if (!library)
            return;
        e.flush = reinterpret_cast<Flush>(findDynamicSymbol(library, "PQflush"));
        e.socket = reinterpret_cast<Socket>(findDynamicSymbol(library, "PQsocket"));
    });
    return e;
}

} // namespace pgextras
