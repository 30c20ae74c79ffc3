// Central directory of a zip archive (with the zip64 forms), read through
// one bounds-checked reader.
#include "zip_entries.h"

#include <QFile>

namespace {

// Signatures are written as FieldReader returns them: the file holds the bytes 50 4b 05 06, and
// reading them little-endian gives 0x06054b50.
constexpr quint32 kEndOfDirectory = 0x06054b50;
constexpr quint32 kZip64Locator = 0x07064b50;
constexpr quint32 kZip64End = 0x06064b50;
constexpr quint32 kDirectoryEntry = 0x02014b50;
// The comment length is a two-byte field, so no comment can be longer than this.
constexpr qint64 kMaxComment = 0xffff;
// A directory larger than this is not one of our archives.
constexpr qint64 kMaxDirectory = 256 * 1024 * 1024;

// Little-endian fields of a byte range; any read past the end clears ok.
class FieldReader {
public:
    FieldReader(const QByteArray& bytes, qint64 at) : data(bytes), pos(at) {}

    // Failure is sticky: after one read past the end every later read gives 0 and pos stays put,
    // so callers can read several fields and test ok once.
    quint64 read(int size)
    {
        if (!ok || pos < 0 || pos + size > data.size()) {
            ok = false;
            return 0;
        }
        quint64 v = 0;
        // Starts at the highest byte, which is stored last, and shifts it up as the lower ones
        // follow.
        for (int i = size - 1; i >= 0; --i)
            v = (v << 8) | quint8(data[int(pos + i)]);
        pos += size;
        return v;
    }
    QByteArray bytes(qint64 size)
    {
        if (!ok || size < 0 || pos + size > data.size()) {
            ok = false;
            return QByteArray();
        }
        QByteArray out = data.mid(int(pos), int(size));
        pos += size;
        return out;
    }
    void skip(qint64 size)
    {
        if (!ok || size < 0 || pos + size > data.size())
            ok = false;
        else
            pos += size;
    }

    // Only a reference, so the byte array must outlive the reader.
    const QByteArray& data;
    qint64 pos;
    bool ok = true;
};

bool readAt(QFile& file, qint64 offset, qint64 size, QByteArray* out)
{
    if (offset < 0 || size < 0 || offset + size > file.size() || !file.seek(offset))
        return false;
    *out = file.read(size);
    // A short read counts as failure, so callers may rely on getting exactly size bytes.
    return out->size() == size;
}

struct Directory {
    qint64 offset = 0;
    qint64 size = 0;
    quint64 count = 0;
};

// Finds the end record (the last signature that leaves room for its comment)
// and, where its fields are saturated, the zip64 end record.
bool findDirectory(QFile& file, Directory* dir, QString* error)
{
    // The end record is 22 bytes plus its comment, so it must start within the last 65557 bytes.
    const qint64 tailSize = qMin<qint64>(file.size(), 22 + kMaxComment);
    QByteArray tail;
    if (!readAt(file, file.size() - tailSize, tailSize, &tail)) {
        *error = QStringLiteral("the file cannot be read");
        return false;
    }
    qint64 at = -1;
    // Searches backwards from the last place a record fits; a file under 22 bytes never enters the
    // loop and is reported as no archive.
    for (qint64 i = tail.size() - 22; i >= 0; --i) {
        FieldReader r(tail, i);
        if (r.read(4) == kEndOfDirectory) {
            r.skip(16);
            const qint64 commentSize = qint64(r.read(2));
            // The comment must end exactly at the end of the file, which rejects most chance
            // signatures inside a comment or in entry data.
            if (r.ok && i + 22 + commentSize == tail.size()) {
                at = i;
                break;
            }
        }
    }
    if (at < 0) {
        *error = QStringLiteral("it is not a zip archive");
        return false;
    }
    FieldReader end(tail, at + 4);
    end.skip(4); // disk numbers
    end.read(2); // entries on this disk
    dir->count = end.read(2);
    dir->size = qint64(end.read(4));
    dir->offset = qint64(end.read(4));
    // Turns the position in tail into one in the file: with 100000 bytes and no comment, 100000 -
    // 65557 + 65535 = 99978.
    const qint64 endOffset = file.size() - tailSize + at;

    if (dir->count == 0xffff || dir->size == 0xffffffff || dir->offset == 0xffffffff) {
        QByteArray locator;
        // The locator is 20 bytes and sits directly before the end record.
        if (endOffset < 20 || !readAt(file, endOffset - 20, 20, &locator)) {
            *error = QStringLiteral("its zip64 directory is missing");
            return false;
        }
        FieldReader l(locator, 0);
        const bool isLocator = l.read(4) == kZip64Locator;
        l.skip(4);
        const qint64 zip64At = qint64(l.read(8));
        QByteArray record;
        if (!isLocator || !l.ok || !readAt(file, zip64At, 56, &record)) {
            *error = QStringLiteral("its zip64 directory is missing");
            return false;
        }
        FieldReader z(record, 0);
        if (z.read(4) != kZip64End) {
            *error = QStringLiteral("its zip64 directory is damaged");
            return false;
        }
        z.skip(8 + 2 + 2 + 4 + 4 + 8); // size, versions, disks, entries on this disk
        // The reader is now at byte 32, and the three 8-byte fields end at 56, the size read
        // above. They replace all three values, even those that were not saturated.
        dir->count = z.read(8);
        dir->size = qint64(z.read(8));
        dir->offset = qint64(z.read(8));
    }
    // A zip64 value with its top bit set turns negative as qint64, hence the tests below zero. The
    // size limit also keeps positions within the int that QByteArray takes.
    if (dir->size < 0 || dir->size > kMaxDirectory || dir->offset < 0 || dir->offset + dir->size > endOffset) {
        *error = QStringLiteral("its directory lies outside the file");
        return false;
    }
    return true;
}

// A backslash counts too, because Windows treats it as a separator.
bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

bool readZipEntries(const QString& path, QVector<ZipEntry>* entries, QString* error)
{
    // Cleared first and again on damage, so entries is empty whenever the result is false.
    entries->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    Directory dir;
    if (!findDirectory(file, &dir, error))
        return false;
    QByteArray bytes;
    if (!readAt(file, dir.offset, dir.size, &bytes)) {
        *error = QStringLiteral("its directory cannot be read");
        return false;
    }
    FieldReader r(bytes, 0);
    // An empty archive has a directory of 0 bytes and a count of 0, so the loop is skipped and the
    // call succeeds.
    while (r.ok && r.pos < bytes.size()) {
        if (r.read(4) != kDirectoryEntry) {
            r.ok = false;
            break;
        }
        r.skip(2 + 2 + 2 + 2 + 2 + 2 + 4 + 4 + 4); // versions .. uncompressed size
        const qint64 nameSize = qint64(r.read(2));
        const qint64 extraSize = qint64(r.read(2));
        const qint64 commentSize = qint64(r.read(2));
        r.skip(2 + 2); // disk, internal attributes
        // The Unix mode is the upper 16 bits: 0xA1FF0000 gives 0120777, whose type bits 0120000
        // mark a symbolic link.
        const quint64 external = r.read(4);
        r.skip(4); // local header offset
        ZipEntry entry;
        entry.name = r.bytes(nameSize);
        r.skip(extraSize + commentSize);
        // Whatever system made the archive, unzip honours Unix file types
        // in the high half of the attributes.
        entry.symlink = ((external >> 16) & 0170000) == 0120000;
        // An entry cut off by the end of the directory is not added.
        if (r.ok)
            entries->append(entry);
    }
    // The count from the end record must agree, which catches a directory that stops early at an
    // entry boundary.
    if (!r.ok || quint64(entries->size()) != dir.count) {
        *error = QStringLiteral("its directory is damaged");
        entries->clear();
        return false;
    }
    return true;
}

QString unsafeZipEntry(const QVector<ZipEntry>& entries)
{
    for (const ZipEntry& e : entries) {
        const QByteArray& n = e.name;
        const QString shown = QString::fromUtf8(n);
        if (e.symlink || n.isEmpty() || n.contains('\0') || isSeparator(n[0])
            || (n.size() >= 2 && n[1] == ':'))
            return shown;
        int start = 0;
        // Runs one step past the last character so that the final part, which has no separator
        // after it, is checked too.
        for (int i = 0; i <= n.size(); ++i) {
            if (i == n.size() || isSeparator(n[i])) {
                // Only a part of exactly two dots counts: "a/../b" is caught at i = 4 with start =
                // 2, while "a/..b" passes.
                if (i - start == 2 && n[start] == '.' && n[start + 1] == '.')
                    return shown;
                start = i + 1;
            }
        }
    }
    return QString();
}
