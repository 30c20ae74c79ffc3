// Unpacking with libarchive. The entries are listed twice, through the local
// headers as a stream and through the central directory, and every name of
// both listings is checked and must agree, so no name another tool might
// pick from another field slips past the check. Only then is each entry
// written by us under the folder, through libarchive's disk writer with its
// checks against links and ".." on top of ours.
#include "archive_unpack.h"

#include "archive_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVector>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace {

struct ReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<archive, ReadFree>;
using Writer = std::unique_ptr<archive, WriteFree>;

struct Entry {
    QByteArray name;
    bool folder = false;
};

QString reason(archive* a)
{
    const char* text = archive_error_string(a);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

QByteArray entryName(archive_entry* e)
{
    const char* name = archive_entry_pathname_utf8(e);
    return QByteArray(name ? name : archive_entry_pathname(e));
}

Reader openReader(const QString& path, bool streaming, QString* error)
{
    Reader a(archive_read_new());
    if (streaming)
        archive_read_support_format_zip_streamable(a.get());
    else
        archive_read_support_format_zip_seekable(a.get());
    if (archive_read_open_filename(a.get(), QFile::encodeName(path).constData(), 64 * 1024) != ARCHIVE_OK) {
        *error = QStringLiteral("it is not a zip archive");
        return nullptr;
    }
    return a;
}

// Refuses what may not be unpacked: a name leaving the folder, and any
// entry that is not a plain file or folder.
bool acceptable(archive_entry* e, Entry* entry)
{
    entry->name = entryName(e);
    const mode_t type = archive_entry_filetype(e);
    entry->folder = type == AE_IFDIR;
    return !leavesFolder(entry->name) && (type == AE_IFREG || type == AE_IFDIR) && !archive_entry_hardlink(e) &&
           !archive_entry_symlink(e);
}

// The entries as the local headers (streaming) or the central directory
// name them.
bool listEntries(const QString& path, bool streaming, QVector<Entry>* entries, UnpackOutcome* outcome)
{
    Reader a = openReader(path, streaming, &outcome->error);
    outcome->unreadable = !a;
    if (!a)
        return false;
    archive_entry* e = nullptr;
    int r;
    while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
        Entry entry;
        if (!acceptable(e, &entry)) {
            outcome->unsafeEntry = QString::fromUtf8(entry.name);
            return false;
        }
        entries->append(entry);
    }
    if (r != ARCHIVE_EOF) {
        outcome->unreadable = true;
        outcome->error = QStringLiteral("it is damaged (%1)").arg(reason(a.get()));
        return false;
    }
    return true;
}

bool copyData(archive* from, archive* to, QString* error)
{
    const void* block;
    size_t size;
    la_int64_t offset;
    int r;
    while ((r = archive_read_data_block(from, &block, &size, &offset)) == ARCHIVE_OK)
        if (archive_write_data_block(to, block, size, offset) < ARCHIVE_OK) {
            *error = reason(to);
            return false;
        }
    if (r != ARCHIVE_EOF) {
        *error = reason(from);
        return false;
    }
    return true;
}

} // namespace

UnpackOutcome unpackArchive(const QString& archivePath, const QString& folder)
{
    UnpackOutcome outcome;
    QVector<Entry> streamed, listed;
    if (!listEntries(archivePath, true, &streamed, &outcome) || !listEntries(archivePath, false, &listed, &outcome))
        return outcome;
    for (int i = 0; i < listed.size(); ++i)
        if (i >= streamed.size() || streamed[i].name != listed[i].name) {
            outcome.unsafeEntry = QString::fromUtf8(listed[i].name);
            return outcome;
        }
    if (listed.size() != streamed.size()) {
        outcome.unreadable = true;
        outcome.error = QStringLiteral("its directory and its entries disagree");
        return outcome;
    }
    // Two entries of one name would leave the later one in place, whichever
    // a checksum or a reader had looked at.
    QSet<QString> seen;
    for (const Entry& entry : listed) {
        const QString name = QDir::cleanPath(QString::fromUtf8(entry.name));
        if (seen.contains(name)) {
            outcome.repeatedEntry = QString::fromUtf8(entry.name);
            return outcome;
        }
        seen.insert(name);
    }
    Reader a = openReader(archivePath, false, &outcome.error);
    outcome.unreadable = !a;
    if (!a)
        return outcome;
    const QString base = QFileInfo(folder).canonicalFilePath();
    Writer disk(archive_write_disk_new());
    archive_write_disk_set_options(disk.get(), ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    archive_entry* e = nullptr;
    int r;
    int index = 0;
    while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
        Entry entry;
        const bool fine = acceptable(e, &entry);
        if (!fine || index >= listed.size() || listed[index].name != entry.name ||
            listed[index].folder != entry.folder) {
            outcome.unsafeEntry = QString::fromUtf8(entry.name);
            return outcome;
        }
        ++index;
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> out(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(out.get(), QFile::encodeName(base + QLatin1Char('/') +
                                                                QString::fromUtf8(entry.name)).constData());
        archive_entry_set_filetype(out.get(), entry.folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(out.get(), entry.folder || (archive_entry_perm(e) & 0111) ? 0755 : 0644);
        if (!entry.folder && archive_entry_size_is_set(e))
            archive_entry_set_size(out.get(), archive_entry_size(e));
        if (archive_write_header(disk.get(), out.get()) < ARCHIVE_OK) {
            outcome.unsafeEntry = QString::fromUtf8(entry.name);
            return outcome;
        }
        if (!entry.folder && !copyData(a.get(), disk.get(), &outcome.error)) {
            outcome.error = QStringLiteral("'%1' cannot be unpacked: %2").arg(QString::fromUtf8(entry.name), outcome.error);
            return outcome;
        }
        if (archive_write_finish_entry(disk.get()) < ARCHIVE_OK) {
            outcome.error = QStringLiteral("'%1' cannot be unpacked: %2").arg(QString::fromUtf8(entry.name), reason(disk.get()));
            return outcome;
        }
    }
    if (r != ARCHIVE_EOF || index != listed.size()) {
        outcome.unreadable = true;
        outcome.error = r != ARCHIVE_EOF ? QStringLiteral("it is damaged (%1)").arg(reason(a.get()))
                                         : QStringLiteral("its directory and its entries disagree");
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}
