// The client probes: the library is loaded, each entry point of its
// loader's table looked up, and the library closed again.
#include "components_probe.h"

#include "common/library_loader.h"
#include "oracle/oci_library.h"
#include "postgres/libpq_engine.h"

#include <QFileInfo>

namespace {

// The loaded library at path, or null when it is no file or does not load.
void* openFile(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return nullptr;
    QString reason;
    return openLibrary(path, &reason);
}

} // namespace

bool oracleClientUsable(const QString& folder)
{
    void* library = openFile(folder + QStringLiteral("/libclntsh.so"));
    if (!library)
        return false;
    bool complete = true;
#define DRAVIK_OCI_PROBE(field, name, type) complete = complete && findLibrarySymbol(library, #name);
    DRAVIK_OCI_ENTRIES(DRAVIK_OCI_PROBE)
#undef DRAVIK_OCI_PROBE
    closeLibrary(library);
    return complete;
}

bool postgresClientUsable(const QString& folder)
{
    void* library = openFile(folder + QLatin1Char('/') + libpqFileName());
    if (!library)
        return false;
    bool complete = true;
#define DRAVIK_LIBPQ_PROBE(name, result, params) complete = complete && findLibrarySymbol(library, #name);
    DRAVIK_LIBPQ_ENTRIES(DRAVIK_LIBPQ_PROBE)
#undef DRAVIK_LIBPQ_PROBE
    closeLibrary(library);
    return complete;
}
