// Entry names read from archives made by Debian's zip (plain, zip64, with a
// comment, damaged), and which names count as leaving the unpack folder.
#include "widgets/zip_entries.h"

#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ZipEntriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(dir.path()).mkpath("in/sub");
        for (const char* name : {"in/a.so", "in/sub/b.txt"}) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray(3000, 'x'));
        }
    }
    // Runs zip in the folder "in" and returns the archive's path.
    QString zip(const QStringList& options, const QByteArray& input = QByteArray())
    {
        // A new name for each call, because zip adds to an archive that already exists instead of
        // starting afresh.
        const QString out = dir.filePath(QStringLiteral("out%1.zip").arg(count++));
        QProcess p;
        p.setWorkingDirectory(dir.filePath("in"));
        // Packing "." from inside the folder makes the entry names relative to it, such as
        // "sub/b.txt".
        p.start("zip", QStringList{"-q", "-r"} + options + QStringList{out, "."});
        p.write(input);
        // Ends zip's standard input, so that with "-z", which reads the comment from there, it
        // does not wait for more.
        p.closeWriteChannel();
        // EXPECT rather than ASSERT, which can only be used in functions that return void.
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return out;
    }
    QStringList names(const QString& path, QString* error = nullptr)
    {
        QVector<ZipEntry> entries;
        QString why;
        const bool ok = readZipEntries(path, &entries, &why);
        // Cleared on success, so a caller never sees a message left from an earlier read.
        if (error)
            *error = ok ? QString() : why;
        QStringList out;
        for (const ZipEntry& e : entries)
            out.append(QString::fromUtf8(e.name));
        // Sorted because the order in which zip stores the files depends on the folder listing.
        out.sort();
        return out;
    }

    QTemporaryDir dir;
    int count = 0;
};

TEST_F(ZipEntriesTest, NamesOfPlainZip64AndCommentedArchives)
{
    const QStringList expected{"a.so", "sub/", "sub/b.txt"};
    EXPECT_EQ(names(zip({})), expected);
    EXPECT_EQ(names(zip({"-fz"})), expected) << "zip64 end records";
    // The comment follows the end record and contains that record's signature, so a search
    // backwards from the end of the file meets the false one first and has to reject it. The line
    // with a single dot ends the comment for zip.
    EXPECT_EQ(names(zip({"-z"}, "a comment holding PK\x05\x06 and more\n.\n")), expected);
}

TEST_F(ZipEntriesTest, DamagedFilesAreNotArchives)
{
    const QString path = zip({});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();

    // The end record without a comment is 22 bytes. Cutting 30 bytes before it leaves its figures
    // unchanged, so the directory they describe ends 8 bytes past the shortened file. The
    // overwritten signature keeps its length, so all offsets still hold and only the directory's
    // content is wrong.
    struct Case {
        const char* name;
        QByteArray bytes;
        QString error;
    } const cases[] = {
        {"empty", QByteArray(), "it is not a zip archive"},
        {"text", "no archive here", "it is not a zip archive"},
        {"end cut off", whole.left(whole.size() - 10), "it is not a zip archive"},
        {"directory cut short", whole.left(whole.size() - 22 - 30) + whole.right(22),
         "its directory lies outside the file"},
        {"directory overwritten", QByteArray(whole).replace("PK\x01\x02", "XX\x01\x02"), "its directory is damaged"},
    };
    for (const Case& c : cases) {
        const QString p = dir.filePath("damaged.zip");
        QFile out(p);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.bytes);
        // Closed before reading, so that the bytes are in the file and not in a buffer.
        out.close();
        QString error;
        EXPECT_EQ(names(p, &error), QStringList()) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST(UnsafeZipEntry, NamesThatLeaveTheFolder)
{
    // Only a whole ".." component counts, so "..a/b" and "a/.../b" pass, and a backslash separates
    // components as well as a slash. The name with a NUL needs its length given, or it would end
    // at "a". A link is refused even under a harmless name.
    struct Case {
        QByteArray name;
        bool symlink;
        bool unsafe;
    } const cases[] = {
        {"lib/a.so", false, false}, {"..a/b", false, false}, {"a../b", false, false}, {"a/.../b", false, false},
        {"./a", false, false},      {"..", false, true},     {"../a", false, true},   {"a/../b", false, true},
        {"a/..", false, true},      {"/etc/x", false, true}, {"\\x", false, true},    {"a\\..\\b", false, true},
        {"C:x", false, true},       {"", false, true},       {QByteArray("a\0b", 3), false, true},
        {"lib/a.so", true, true},
    };
    for (const Case& c : cases) {
        ZipEntry e;
        e.name = c.name;
        e.symlink = c.symlink;
        // The entry under test comes second, behind a harmless one, so the check has to look
        // beyond the first. A null result means that no entry was refused.
        EXPECT_EQ(!unsafeZipEntry({ZipEntry{"fine", false}, e}).isNull(), c.unsafe)
            << c.name.toStdString() << (c.symlink ? " (link)" : "");
    }
    EXPECT_TRUE(unsafeZipEntry({ZipEntry{"a", false}, ZipEntry{"b/c", false}}).isNull());
}

} // namespace
