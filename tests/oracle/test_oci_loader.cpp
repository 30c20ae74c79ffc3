// Loading the OCI client library: a missing folder, a file that is no
// library, a library without the OCI entry points and one that lacks a single
// entry point. The table is process-wide and once loaded stays, so this
// program never loads a usable library.
#include "oracle/oci_library.h"
#include "oracle/reader/oracle_reader.h"
#include "oracle/writer/oracle_writer.h"

#include "host/global_parameters.h"

#include "support/action_documents.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks how init of the reader and the writer fails when the OCI client library cannot be used.
// initBoth points the loader at a folder, runs init and close on each action and returns what was
// logged and flagged; the tests compare that with the message for their kind of broken library.
// After such attempts ociLoaded() must still be false, since a loaded table would stay for the
// tests that follow.
struct InitResult {
    int result;
    QVector<harness::LogLine> log;
    bool hasError;
    int runStatus;
};

// init of both actions with the library looked for in folder.
std::vector<InitResult> initBoth(const QString& folder)
{
    setOciLibraryFolderForTests(folder);
    std::vector<InitResult> results;
    for (int which = 0; which < 2; ++which) {
        // New parameters for each action, set to Running, so that Failed can only come from this
        // action and not from the one before it.
        GlobalParameters parameters;
        parameters.runStatus = GlobalParameters::Running;
        const XMLNode node = XMLNode::emptyNode();
        std::unique_ptr<ActionItem> action;
        if (which == 0)
            action = std::make_unique<OracleReader>(node, &parameters);
        else
            action = std::make_unique<OracleWriter>(node, &parameters);
        // Capturing starts after construction and spans close, so an error line from close would
        // also show in the log.
        LogCapture log;
        InitResult r;
        r.result = action->init();
        // The host lets an action clean up also after a failed init.
        EXPECT_EQ(action->close(), 0);
        for (const harness::LogLine& line : log.lines)
            if (line.level == 1)
                r.log.append(line);
        r.hasError = action->hasError;
        r.runStatus = parameters.runStatus;
        results.push_back(r);
    }
    // The folder is process-wide state; left set, it would change the path that
    // TheLibraryIsLookedForBesideTheApplicationFolder sees.
    setOciLibraryFolderForTests(QString());
    return results;
}

QString missingMessage(const QString& path)
{
    return "\nERROR: Cannot load/find Oracle OCI DLL's:\nI am searching for '" + path
        + "'.\nPlease install (or update) Additional Components to access OCI first.\n";
}

void expectFailedInit(const InitResult& r, const QString& firstLine)
{
    EXPECT_EQ(r.result, 1);
    // A failed ASSERT returns from this helper only, not from the test; it is needed here because
    // log[0] is read next.
    ASSERT_GE(r.log.size(), 1);
    EXPECT_EQ(r.log[0].level, 1);
    EXPECT_EQ(r.log[0].text, firstLine);
    EXPECT_TRUE(r.hasError);
    EXPECT_EQ(r.runStatus, int(GlobalParameters::Failed));
}

} // namespace

TEST(OciLoader, TheLibraryIsLookedForBesideTheApplicationFolder)
{
    // An application in /opt/app/bin looks in /opt/app/oracle.
    const QString expected = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../oracle") + "/libclntsh.so";
    EXPECT_EQ(ociLibraryPath(), expected);
}

// Where a real client and the stand-in are looked for, in order: the
// variable's file or folder (alone), the client folder no package has files
// in, the stand-in's folder.
TEST(OciLoader, ARealClientIsLookedForBeforeTheStandIn)
{
    struct Case {
        const char* name;
        const char* named; // the variable, relative to the root
        bool client, standIn; // which of the two folders hold a library
        const char* chosen; // relative to the root
    };
    const Case cases[] = {
        {"both: the client", nullptr, true, true, "oracle-client/libclntsh.so"},
        {"only the client", nullptr, true, false, "oracle-client/libclntsh.so"},
        {"only the stand-in", nullptr, false, true, "oracle/libclntsh.so"},
        {"neither: the stand-in's place is named", nullptr, false, false, "oracle/libclntsh.so"},
        {"an empty variable counts as none", "", true, true, "oracle-client/libclntsh.so"},
        {"the variable's file first", "mine/libclntsh.so.19.1", true, true, "mine/libclntsh.so.19.1"},
        {"the variable's folder", "mine", true, true, "mine/libclntsh.so"},
        {"a file the variable names that is missing is no reason to look on", "missing/libclntsh.so", true, true,
         "missing/libclntsh.so"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const QDir r(root.path());
        ASSERT_TRUE(r.mkpath("bin") && r.mkpath("mine") && r.mkpath("oracle-client") && r.mkpath("oracle"));
        auto touch = [&](const QString& path) {
            QFile f(r.filePath(path));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        };
        touch("mine/libclntsh.so.19.1");
        touch("mine/libclntsh.so");
        if (c.client)
            touch("oracle-client/libclntsh.so");
        if (c.standIn)
            touch("oracle/libclntsh.so");
        const QString named = c.named ? (QString(c.named).isEmpty() ? QString() : r.filePath(c.named)) : QString();
        EXPECT_EQ(chooseOciLibrary(named, r.filePath("bin")), r.filePath(c.chosen));
    }
}

TEST(OciLoader, AClientTheVariableNamesThatIsMissingFailsNamingIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("instantclient/libclntsh.so");
    qputenv("DRAVIK_ORACLE_CLIENT", path.toLocal8Bit());
    // The build's stand-in beside the application folder is not taken.
    for (const InitResult& r : initBoth(QString()))
        expectFailedInit(r, missingMessage(path));
    qunsetenv("DRAVIK_ORACLE_CLIENT");
    EXPECT_FALSE(ociLoaded());
}

TEST(OciLoader, NoFolderFailsInitWithThePathSearchedOnEveryTry)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("oracle");
    // The second round shows that a failed search is not remembered as done: the message comes
    // again in full.
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (const InitResult& r : initBoth(folder)) {
            expectFailedInit(r, missingMessage(folder + "/libclntsh.so"));
            EXPECT_EQ(r.log.size(), 1);
        }
    }
    EXPECT_FALSE(ociLoaded());
}

TEST(OciLoader, AFileThatIsNoLibraryNamesTheSystemsReason)
{
    QTemporaryDir dir;
    // The name is right and the file exists, so the failure comes from loading it, and the
    // system's reason follows the usual message.
    QFile f(dir.filePath("libclntsh.so"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a library");
    f.close();
    for (const InitResult& r : initBoth(dir.path())) {
        EXPECT_EQ(r.result, 1);
        ASSERT_EQ(r.log.size(), 1);
        EXPECT_TRUE(r.log[0].text.startsWith(missingMessage(dir.path() + "/libclntsh.so")
                                              + "The library could not be loaded: "))
            << r.log[0].text.toStdString();
    }
    EXPECT_FALSE(ociLoaded());
}

TEST(OciLoader, ALibraryWithoutTheEntryPoints)
{
    QTemporaryDir dir;
    // zlib loads without trouble but exports no OCI functions, so the check of the entry points is
    // what fails.
    const QString other = "/lib/x86_64-linux-gnu/libz.so.1";
    ASSERT_TRUE(QFile::exists(other));
    ASSERT_TRUE(QFile::link(other, dir.filePath("libclntsh.so")));
    for (const InitResult& r : initBoth(dir.path()))
        expectFailedInit(r, "\nERROR: The Oracle OCI library '" + dir.path()
                                + "/libclntsh.so' is not usable: it has no entry point OCIServerDetach.\n");
    EXPECT_FALSE(ociLoaded());
}

TEST(OciLoader, ALibraryLackingOneEntryPointLeavesTheTableEmpty)
{
    const QString folder = DRAVIK_PARTIAL_OCI_DIR;
    ASSERT_TRUE(QFile::exists(folder + "/libclntsh.so"));
    for (const InitResult& r : initBoth(folder))
        expectFailedInit(r, "\nERROR: The Oracle OCI library '" + folder
                                + "/libclntsh.so' is not usable: it has no entry point OCITransCommit.\n");
    EXPECT_FALSE(ociLoaded());
    // Entry points the library does offer must not stay behind in a table that counts as not
    // loaded.
    EXPECT_EQ(ociApi.EnvCreate, nullptr);
    EXPECT_EQ(ociApi.HandleFree, nullptr);
}
