// Whether a folder holds a libpq the libpq loader would take: the test the
// editors and the components installer make, so that they agree with the
// loader.
#pragma once

#include <QString>

// True when folder's libpq is a file that loads and has every entry point
// the loader resolves.
bool libpqClientUsable(const QString& folder);
