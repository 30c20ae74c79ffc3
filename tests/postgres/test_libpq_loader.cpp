// Loading libpq from a folder: missing, unusable and incomplete libraries,
// then the real one. The table is process-wide, so the order of these tests
// matters: the failures come before the successful load.
#include "postgres/libpq_engine.h"

#include "host/main_ui.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct LoadResult {
    bool failed;
    QStringList log;
};

LoadResult load(const QString& folder)
{
    LoadResult r;
    MainUI::setLogSink([&](int level, const QString& text) { r.log.append(QString::number(level) + ":" + text); });
    r.failed = !openLibpqEngine(folder);
    MainUI::setLogSink(nullptr);
    return r;
}

QString missingMessage(const QString& folder)
{
    return "1:\nERROR: Cannot load/find PostgreSQL libpq.so.5:\nI am searching for '" + folder
        + "/libpq.so.5'.\nPlease install (or update) Additional Components to access PostgreSQL first.\n";
}

} // namespace

TEST(LibpqLoader, MissingLibraryIsReportedOnEveryTry)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    for (int i = 0; i < 2; ++i) {
        const LoadResult r = load(empty.path());
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.log, QStringList(missingMessage(empty.path())));
        EXPECT_EQ(pq.PQsetdbLogin, nullptr);
    }
}

TEST(LibpqLoader, AFileThatIsNoLibrary)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("libpq.so.5"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a library");
    f.close();
    const LoadResult r = load(dir.path());
    EXPECT_TRUE(r.failed);
    ASSERT_EQ(r.log.size(), 1);
    EXPECT_TRUE(r.log[0].startsWith("1:\nERROR: Cannot load the PostgreSQL library '" + dir.path() + "/libpq.so.5'"))
        << r.log[0].toStdString();
    EXPECT_EQ(pq.PQsetdbLogin, nullptr);
}

TEST(LibpqLoader, ALibraryWithoutTheEntryPoints)
{
    QTemporaryDir dir;
    // Any shared library that is not libpq.
    const QString other = "/lib/x86_64-linux-gnu/libz.so.1";
    ASSERT_TRUE(QFile::exists(other));
    ASSERT_TRUE(QFile::link(other, dir.filePath("libpq.so.5")));
    const LoadResult r = load(dir.path());
    EXPECT_TRUE(r.failed);
    ASSERT_EQ(r.log.size(), 1);
    EXPECT_TRUE(r.log[0].contains("has no entry point PQsetdbLogin")) << r.log[0].toStdString();
    EXPECT_EQ(pq.PQsetdbLogin, nullptr);
    EXPECT_EQ(pq.PQfinish, nullptr);
}

TEST(LibpqLoader, TheApplicationFolderHoldsLibpq)
{
    ASSERT_TRUE(QFile::exists(DRAVIK_APP_DIR "/libpq.so.5"));
    const LoadResult r = load(DRAVIK_APP_DIR);
    EXPECT_FALSE(r.failed);
    EXPECT_TRUE(r.log.isEmpty());
    EXPECT_NE(pq.PQsetdbLogin, nullptr);
    EXPECT_NE(pq.PQfreeCancel, nullptr);
    // The default folder is the application folder, where the test runs.
    EXPECT_FALSE(load(QString()).failed);
}

TEST(LibpqLoader, OnceLoadedTheFolderIsNotLookedAt)
{
    QTemporaryDir empty;
    const LoadResult r = load(empty.path());
    EXPECT_FALSE(r.failed);
    EXPECT_TRUE(r.log.isEmpty());
}
