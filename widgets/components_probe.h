// Whether a folder holds a usable Oracle client: the test the OCI loader
// makes, so the editors and the installer agree with it.
#pragma once

#include <QString>

// True when folder's libclntsh.so is a file that loads and has every entry
// point the loader resolves.
bool oracleClientUsable(const QString& folder);
