// The libpq probe: the library is loaded, each entry point of the loader's
// table looked up, and the library closed again.
#include "libpq_client_probe.h"

#include "libpq_engine.h"

#include "common/library_loader.h"

#include <QFileInfo>

bool libpqClientUsable(const QString& folder)
{
    const QString path = folder + QLatin1Char('/') + libpqFileName();
    if (!QFileInfo(path).isFile())
        return false;
    QString reason;
    void* library = openLibrary(path, &reason);
    if (!library)
        return false;
    bool complete = true;
#define DRAVIK_LIBPQ_PROBE(name, result, params) complete = complete && findLibrarySymbol(library, #name);
    DRAVIK_LIBPQ_ENTRIES(DRAVIK_LIBPQ_PROBE)
#undef DRAVIK_LIBPQ_PROBE
    closeLibrary(library);
    return complete;
}
