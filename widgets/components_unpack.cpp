// Checking and placing an unpacked archive: each file replaces its old copy
// in one rename, so a library is never seen half written.
#include "components_unpack.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const QDir::Filters kEverything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

bool realFolder(const QFileInfo& info)
{
    return info.isDir() && !info.isSymLink();
}

bool findConflict(const QString& from, const QString& to, QString* error)
{
    for (const QFileInfo& src : QDir(from).entryInfoList(kEverything)) {
        const QFileInfo dst(to + QLatin1Char('/') + src.fileName());
        const bool dstExists = dst.exists() || dst.isSymLink();
        if (realFolder(src)) {
            if (realFolder(dst)) {
                if (findConflict(src.filePath(), dst.filePath(), error))
                    return true;
            } else if (dstExists) {
                *error = QStringLiteral("'%1' is in the way of a folder").arg(dst.filePath());
                return true;
            }
        } else if (realFolder(dst)) {
            *error = QStringLiteral("the folder '%1' is in the way of a file").arg(dst.filePath());
            return true;
        }
    }
    return false;
}

bool renameOver(const QString& from, const QString& to, QString* error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = QStringLiteral("cannot move '%1' to '%2': %3").arg(from, to, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

bool moveAll(const QString& from, const QString& to, QString* error)
{
    for (const QFileInfo& src : QDir(from).entryInfoList(kEverything)) {
        const QString dst = to + QLatin1Char('/') + src.fileName();
        if (realFolder(src) && realFolder(QFileInfo(dst))) {
            if (!moveAll(src.filePath(), dst, error))
                return false;
        } else if (!renameOver(src.filePath(), dst, error)) {
            return false;
        }
    }
    return true;
}

} // namespace

QString unsafeUnpackedPath(const QString& root)
{
    const QDir base(root);
    QDirIterator it(root, kEverything, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || !(info.isFile() || info.isDir()))
            return base.relativeFilePath(info.filePath());
    }
    return QString();
}

bool moveUnpackedInto(const QString& from, const QString& to, QString* error)
{
    if (findConflict(from, to, error))
        return false;
    return moveAll(from, to, error);
}
