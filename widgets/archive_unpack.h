// Unpacking a downloaded zip archive into an empty folder: every entry's
// name is checked and the entry is written by us, as that name, under the
// folder.
#pragma once

#include <QString>

struct UnpackOutcome {
    bool ok = false;
    QString unsafeEntry; // set when an entry would leave the folder or is no plain file or folder
    QString repeatedEntry;   // set when two entries have one name (the later one would win)
    bool unreadable = false; // the file is no zip archive, or its headers are damaged
    QString error;           // why, when unreadable or when an entry could not be written
};

UnpackOutcome unpackArchive(const QString& archive, const QString& folder);
