// The libpq probe: the library loads and has every entry point of the
// loader's table.
#include "libpq_client_probe.h"

#include "libpq_engine.h"

#include "common/library_loader.h"

bool libpqClientUsable(const QString& folder)
{
#define DRAVIK_LIBPQ_NAME(name, result, params) #name,
    return libraryHasEntries(folder + QLatin1Char('/') + libpqFileName(), {DRAVIK_LIBPQ_ENTRIES(DRAVIK_LIBPQ_NAME)});
#undef DRAVIK_LIBPQ_NAME
}
