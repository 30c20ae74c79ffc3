// Unpacking downloaded archives: names that would leave the folder are
// refused wherever the archive carries them (central directory, local
// header, Unicode path field), links too, and nothing is written then.
#include "widgets/archive_names.h"
#include "widgets/archive_unpack.h"

#include "support/qt_printers.h"
#include "zip_bytes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList everything(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

class ArchiveUnpackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath("stage/into");
    }
    UnpackOutcome unpack(const QByteArray& bytes)
    {
        QFile f(dir.filePath("stage/a.zip"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        return unpackArchive(f.fileName(), into());
    }
    QString into() const { return dir.filePath("stage/into"); }
    QTemporaryDir dir;
};

TEST_F(ArchiveUnpackTest, PlainFilesAndFoldersAreWrittenAsNamed)
{
    const UnpackOutcome r = unpack(buildZip({{"libclntsh.so", {}, {}, "client", 0100755},
                                             {"network/", {}, {}, {}, 040755},
                                             {"network/admin/README", {}, {}, "tns files go here"}}));
    ASSERT_TRUE(r.ok) << r.error.toStdString() << r.unsafeEntry.toStdString();
    EXPECT_EQ(everything(into()), QStringList({"libclntsh.so", "network", "network/admin", "network/admin/README"}));
    QFile f(into() + "/network/admin/README");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("tns files go here"));
    EXPECT_TRUE(QFileInfo(into() + "/libclntsh.so").isExecutable());
}

TEST_F(ArchiveUnpackTest, NamesThatLeaveTheFolderAreRefusedWhereverTheyAre)
{
    const QByteArray bad[] = {"../x", "/abs", "..\\x", "C:x"};
    enum Where { Central, Local, Unicode };
    for (const QByteArray& name : bad) {
        for (Where where : {Central, Local, Unicode}) {
            ZipItem item{"safe.txt", {}, {}, "escaped"};
            if (where == Central)
                item.centralName = name;
            else if (where == Local)
                item.localName = name;
            else
                item.unicodeName = name;
            SCOPED_TRACE(name.toStdString() + (where == Central ? " in the central name"
                                               : where == Local ? " in the local name"
                                                                : " in a Unicode path field"));
            const UnpackOutcome r = unpack(buildZip({{"first.so", {}, {}, "fine"}, item}));
            EXPECT_FALSE(r.ok);
            EXPECT_FALSE(r.unsafeEntry.isNull()) << r.error.toStdString();
            EXPECT_EQ(everything(into()), QStringList()) << "nothing is written";
            EXPECT_EQ(everything(dir.path()), QStringList({"stage", "stage/a.zip", "stage/into"}));
        }
    }
}

TEST_F(ArchiveUnpackTest, LinksAreRefused)
{
    for (const char* target : {"/etc/passwd", "inside.so"}) {
        SCOPED_TRACE(target);
        const UnpackOutcome r = unpack(buildZip({{"inside.so", {}, {}, "x"}, {"libclntsh.so", {}, {}, target, 0120777}}));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.unsafeEntry, QStringLiteral("libclntsh.so"));
        EXPECT_EQ(everything(into()), QStringList());
    }
}

TEST_F(ArchiveUnpackTest, DamagedAndForeignFiles)
{
    const QByteArray good = buildZip({{"a.so", {}, {}, "aaaa"}});
    UnpackOutcome r = unpack("just some bytes, no archive");
    EXPECT_TRUE(r.unreadable);
    EXPECT_EQ(r.error, QStringLiteral("it is not a zip archive"));
    r = unpack(QByteArray());
    EXPECT_TRUE(r.unreadable);
    // Data that fails its checksum: not unpacked, and said so.
    r = unpack(buildZip({{"a.so", {}, {}, "aaaa"}, {"b.so", {}, {}, "bbbb", 0100644, true}}));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.unreadable);
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("'b.so' cannot be unpacked: "))) << r.error.toStdString();
    r = unpack(good.left(good.size() - 30));
    EXPECT_FALSE(r.ok);
}

TEST(ArchiveNames, NamesThatLeaveTheFolder)
{
    struct Case {
        QByteArray name;
        bool leaves;
    } const cases[] = {
        {"lib/a.so", false}, {"..a/b", false}, {"a../b", false}, {"a/.../b", false}, {"./a", false},
        {"..", true},        {"../a", true},   {"a/../b", true}, {"a/..", true},     {"/etc/x", true},
        {"\\x", true},       {"a\\..\\b", true}, {"C:x", true},  {"", true},         {QByteArray("a\0b", 3), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(leavesFolder(c.name), c.leaves) << c.name.toStdString();
}

} // namespace
