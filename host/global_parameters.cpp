/*
 * Chooses the start folder for file dialogs and shortens paths to be kept in documents.
 */
#include "global_parameters.h"

#include <QDir>
#include <QFileInfo>

QString GlobalParameters::dataDirWrite() const
{
    if (!lastDataDirRead.isEmpty())
        return lastDataDirRead;
    if (!documentFolder.isEmpty())
        return documentFolder;
    return QDir::currentPath();
}

void GlobalParameters::setDataDirRead(const QString& path)
{
    QFileInfo info(path);
    // A file is remembered by its containing folder.
    lastDataDirRead = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

QString GlobalParameters::contractFile(const QString& path) const
{
    if (documentFolder.isEmpty() || path.isEmpty())
        return path;
    QDir folder(documentFolder);
    QString absolute = QFileInfo(folder, path).absoluteFilePath();
    QString relative = folder.relativeFilePath(absolute);
    // With document folder /a/b, /a/b/c.txt becomes c.txt, but /a/x.txt would need ../x.txt and
    // stays as given.
    if (relative.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(relative))
        return path;
    return relative;
}
