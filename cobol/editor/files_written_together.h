// Writing a few files as one change: either every file holds its new bytes,
// or every file is as it was before.
// Functions returning bool return true when they worked.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

struct FileToWrite {
    QString path;
    QByteArray bytes;
};

// False with one message for the user when any write failed; every file is
// then left as it was.
bool writeFilesTogether(const QVector<FileToWrite>& files, QString* error);

// Whether two paths name the same file (through links too); a missing file
// is the same as another only by its absolute path.
bool sameFile(const QString& a, const QString& b);
