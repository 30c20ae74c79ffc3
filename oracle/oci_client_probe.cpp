// The Oracle client probe: the library loads and has every entry point of
// the loader's table.
#include "oci_client_probe.h"

#include "oci_library.h"

#include "common/library_loader.h"

bool ociClientUsable(const QString& folder)
{
#define DRAVIK_OCI_NAME(field, name, type) #name,
    return libraryHasEntries(folder + QStringLiteral("/libclntsh.so"), {DRAVIK_OCI_ENTRIES(DRAVIK_OCI_NAME)});
#undef DRAVIK_OCI_NAME
}
