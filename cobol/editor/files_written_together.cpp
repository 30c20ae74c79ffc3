// All-or-nothing writing of the FDD dialog's files: each new file is written
// and flushed beside its target first, and only when all of them are on disk
// are they moved into place.
#include "files_written_together.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

QString writeError(const QString& path, const QString& why)
{
    return QStringLiteral("Cannot write '%1': %2").arg(path, why);
}

struct OldFile {
    QString path;
    bool existed = false;
    QByteArray bytes;
};

// Puts back what a committed file replaced.
void restore(const OldFile& old)
{
    if (!old.existed) {
        QFile::remove(old.path);
        return;
    }
    QSaveFile file(old.path);
    if (file.open(QIODevice::WriteOnly) && file.write(old.bytes) == old.bytes.size() && file.flush())
        file.commit();
}

} // namespace

bool sameFile(const QString& a, const QString& b)
{
    struct stat sa, sb;
    if (::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

bool writeFilesTogether(const QVector<FileToWrite>& files, QString* error)
{
    const QString nothingChanged = QStringLiteral("\n\nNo file was changed.");
    std::vector<std::unique_ptr<QSaveFile>> pending;
    std::vector<OldFile> olds;
    for (const FileToWrite& f : files) {
        OldFile old{f.path, QFileInfo::exists(f.path), {}};
        if (old.existed) {
            QFile current(f.path);
            if (!current.open(QIODevice::ReadOnly)) {
                *error = writeError(f.path, current.errorString()) + nothingChanged;
                return false;
            }
            old.bytes = current.readAll();
        }
        olds.push_back(old);
        pending.push_back(std::make_unique<QSaveFile>(f.path));
        QSaveFile& file = *pending.back();
        // The last buffered write can fail unseen by commit(): flush first.
        if (!file.open(QIODevice::WriteOnly) || file.write(f.bytes) != f.bytes.size() || !file.flush() ||
            file.error() != QFileDevice::NoError) {
            *error = writeError(f.path, file.errorString()) + nothingChanged;
            for (auto& p : pending)
                p->cancelWriting();
            return false;
        }
    }
    for (size_t i = 0; i < pending.size(); ++i) {
        if (pending[i]->commit())
            continue;
        *error = writeError(files[int(i)].path, pending[i]->errorString()) + nothingChanged;
        for (size_t j = i + 1; j < pending.size(); ++j)
            pending[j]->cancelWriting();
        for (size_t j = 0; j < i; ++j)
            restore(olds[j]);
        return false;
    }
    return true;
}
