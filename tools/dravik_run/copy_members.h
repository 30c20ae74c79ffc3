// The files a copybook's COPY statements may take in, and theirs in turn, so
// that an output naming one is refused before it empties the member. An
// over-approximation of the COBOL component's own search: every word after
// COPY (comments included), looked for as the component looks (beside the
// copying file, then in the copybook-path folders, with or without the
// library folder, as written and in lower case, with the usual endings).
#pragma once

#include <QString>
#include <QStringList>

// Existing files only; copybook itself is not among them.
QStringList copyMembers(const QString& copybook, const QStringList& copybookFolders);
