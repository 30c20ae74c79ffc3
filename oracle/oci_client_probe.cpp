// The Oracle client probe: the library is loaded, each entry point of the
// loader's table looked up, and the library closed again.
#include "oci_client_probe.h"

#include "oci_library.h"

#include "common/library_loader.h"

#include <QFileInfo>

bool ociClientUsable(const QString& folder)
{
    const QString path = folder + QStringLiteral("/libclntsh.so");
    if (!QFileInfo(path).isFile())
        return false;
    QString reason;
    void* library = openLibrary(path, &reason);
    if (!library)
        return false;
    bool complete = true;
#define DRAVIK_OCI_PROBE(field, name, type) complete = complete && findLibrarySymbol(library, #name);
    DRAVIK_OCI_ENTRIES(DRAVIK_OCI_PROBE)
#undef DRAVIK_OCI_PROBE
    closeLibrary(library);
    return complete;
}
