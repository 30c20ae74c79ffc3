// The unpacked tree of a downloaded archive: checked, then moved into the
// components folder.
// Functions returning bool return true when they worked.
#pragma once

#include <QString>

// The first path under root that is neither a plain file nor a folder
// (a symbolic link, a device and the like), relative to root; empty if none.
QString unsafeUnpackedPath(const QString& root);

// Moves everything under from into to, replacing files of the same name and
// merging folders. Conflicts (a file where a folder is, or the reverse) are
// found before anything moves. All or nothing: on any failure every old file
// is put back and every new one removed; returns false with a reason that
// says so.
bool moveUnpackedInto(const QString& from, const QString& to, QString* error);
