// Whether a folder holds an Oracle client the OCI loader would take: the
// test the editors and the components installer make, so that they agree
// with the loader.
#pragma once

#include <QString>

// True when folder's libclntsh.so is a file that loads and has every entry
// point the loader resolves.
bool ociClientUsable(const QString& folder);
