// Placing an unpacked archive: each file replaces its old copy in one
// rename, so a library is never seen half written, and the whole move is
// all or nothing: the old files are set aside first and put back when any
// step fails.
#include "components_unpack.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVector>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// QDir leaves out hidden entries, broken links and devices unless asked. Without Hidden, dot files
// would be neither checked nor moved; without System, broken links and devices would slip past
// unsafeUnpackedPath.
const QDir::Filters kEverything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

// isDir() follows links, so a link to a folder needs the second test. Such a link is handled like
// a file: it is itself replaced, and nothing is merged into the folder it points to.
bool realFolder(const QFileInfo& info)
{
    return info.isDir() && !info.isSymLink();
}

// exists() follows links and is false for a dangling one, yet the name is taken all the same.
// Counting it as present gets it set aside and restored like any old file.
bool present(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// True means that a conflict was found and *error names it; false means that the move may go
// ahead. It goes deeper only where both sides are real folders, since a folder missing from the
// target can hold nothing in the way.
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

// Used in both directions: from the unpacked tree to the target, and in Undo from the kept copy
// back to its old place.
struct Move {
    QString from, to;
};

// Files to move, in order, and the folders to make before them (parents
// first).
void collect(const QString& from, const QString& to, QVector<Move>* files, QStringList* folders)
{
    for (const QFileInfo& src : QDir(from).entryInfoList(kEverything)) {
        const QString dst = to + QLatin1Char('/') + src.fileName();
        if (realFolder(src)) {
            // Appended before going deeper, which puts parents first. A folder already there is
            // left out, so undoing never tries to remove it: for a/b/f with only a present, the
            // list gets a/b.
            if (!present(dst))
                folders->append(dst);
            collect(src.filePath(), dst, files, folders);
        } else {
            files->append({src.filePath(), dst});
        }
    }
}

// rename() replaces an existing target in one step but fails across file systems, so the unpacked
// tree, the set-aside folder and the target must share one.
bool renameOver(const QString& from, const QString& to, QString* error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = QStringLiteral("cannot move '%1' to '%2': %3").arg(from, to, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

// What has been done so far, to be undone in reverse.
struct Undo {
    QVector<Move> setAside; // old file (to) now at from
    QStringList made;       // folders made
    QStringList placed;     // new files in place
    QStringList stuck;      // what could not be undone

    // New files go first because rmdir removes only empty folders, and folders go in reverse so
    // that children precede parents. A failed step is noted in stuck and the rest still runs, to
    // restore as much as possible.
    void run()
    {
        for (int i = placed.size() - 1; i >= 0; --i)
            if (::unlink(QFile::encodeName(placed[i]).constData()) != 0)
                stuck.append(placed[i]);
        for (int i = made.size() - 1; i >= 0; --i)
            if (::rmdir(QFile::encodeName(made[i]).constData()) != 0)
                stuck.append(made[i]);
        QString ignored;
        for (int i = setAside.size() - 1; i >= 0; --i)
            if (!renameOver(setAside[i].from, setAside[i].to, &ignored))
                stuck.append(setAside[i].to);
    }
};

} // namespace

QString unsafeUnpackedPath(const QString& root)
{
    const QDir base(root);
    // Without the FollowSymlinks flag the iterator does not enter linked folders; the link itself
    // is reported below.
    QDirIterator it(root, kEverything, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // isFile() and isDir() judge a link by its target, so a link to a plain file would pass if
        // links were not tested separately.
        if (info.isSymLink() || !(info.isFile() || info.isDir()))
            return base.relativeFilePath(info.filePath());
    }
    return QString();
}

bool moveUnpackedInto(const QString& from, const QString& to, QString* error)
{
    if (findConflict(from, to, error))
        return false;
    QVector<Move> files;
    QStringList folders;
    collect(from, to, &files, &folders);
    // Beside the unpacked tree, so on the same file system as the folder.
    QTemporaryDir aside(QFileInfo(from).absolutePath() + QStringLiteral("/.replaced-XXXXXX"));
    // Nothing has been moved at this point, so there is nothing to undo.
    if (!aside.isValid()) {
        *error = QStringLiteral("no room to set the old files aside: %1").arg(aside.errorString());
        return false;
    }
    Undo undo;
    bool ok = true;
    // Each of the three loops stops at the first failure and the later ones then do not start. A
    // step enters undo only once it has succeeded, so undoing touches nothing that was not done.
    for (int i = 0; ok && i < files.size(); ++i) {
        if (!present(files[i].to))
            continue;
        // Named by index because files in different folders may share a name: a/x and b/x are kept
        // as 0 and 1.
        const QString kept = aside.filePath(QString::number(i));
        ok = renameOver(files[i].to, kept, error);
        if (ok)
            undo.setAside.append({kept, files[i].to});
    }
    for (int i = 0; ok && i < folders.size(); ++i) {
        // mkdir makes one level only and fails if the folder exists, so it relies on the
        // parents-first list of missing folders from collect.
        ok = ::mkdir(QFile::encodeName(folders[i]).constData(), 0755) == 0;
        if (ok)
            undo.made.append(folders[i]);
        else
            *error = QStringLiteral("cannot make the folder '%1': %2")
                         .arg(folders[i], QString::fromLocal8Bit(std::strerror(errno)));
    }
    for (int i = 0; ok && i < files.size(); ++i) {
        ok = renameOver(files[i].from, files[i].to, error);
        if (ok)
            undo.placed.append(files[i].to);
    }
    // Leaving here destroys aside, and the old files go with it.
    if (ok)
        return true;
    // Must run while aside still exists, since its destructor would delete the old files.
    undo.run();
    if (undo.stuck.isEmpty())
        *error += QStringLiteral("; every file was put back as it was");
    else
        *error += QStringLiteral("; these could not be put back as they were: %1 (the old files are in '%2')")
                      .arg(undo.stuck.join(QStringLiteral(", ")), aside.path());
    // The folder may now hold the only copy of an old file, so it must outlive this call; the
    // message above tells the user where it is.
    if (!undo.stuck.isEmpty())
        aside.setAutoRemove(false);
    return false;
}
