// The entry names of a zip archive, read from its central directory, and
// the check that none of them would be written outside the folder it is
// unpacked into.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

struct ZipEntry {
    QByteArray name;     // as stored
    bool symlink = false; // marked as a symbolic link in its attributes
};

// Reads the central directory of the archive. Returns false with a reason
// when the file is not a zip archive or its directory is damaged.
bool readZipEntries(const QString& path, QVector<ZipEntry>* entries, QString* error);

// The first entry that is a symbolic link or whose path is absolute, names a
// drive or has a ".." part (with either slash as separator), or that is
// empty or holds a NUL; an empty text when there is none.
QString unsafeZipEntry(const QVector<ZipEntry>& entries);
