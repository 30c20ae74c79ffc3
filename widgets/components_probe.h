// Whether a folder holds a usable Oracle or PostgreSQL client: the test the
// loaders make, so the editors and the installer agree with them.
#pragma once

#include <QString>

// True when folder's libclntsh.so is a file that loads and has every entry
// point the loader resolves.
bool oracleClientUsable(const QString& folder);
// The same for folder's libpq.so.5 and the libpq loader's entry points.
bool postgresClientUsable(const QString& folder);
