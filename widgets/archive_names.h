// Which archive entry names would be written outside the folder they are
// unpacked into.
#pragma once

#include <QByteArray>

// True for a name that is empty, holds a NUL, is absolute, names a drive or
// has a ".." part (with either slash as separator).
bool leavesFolder(const QByteArray& name);
