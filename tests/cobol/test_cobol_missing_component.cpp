// Without the component beside the application folder, the first row call
// fails with the message that names the library to put in place. The test
// program copies itself into a folder with no component and runs there.
#include "cobol_fixture.h"

#include <QCoreApplication>

using namespace cobolfixture;
using namespace harness;

namespace {

TEST(MissingComponent, TheFirstRowNamesTheLinuxLibrary)
{
    if (qEnvironmentVariableIsSet("DRAVIK_COBOL_ALONE")) {
        ActionHarness h;
        CobolReader action(parseDocument("<readCobol fileName='/nowhere/t.fdd'/>"), &h.params);
        const RunResult r = h.run(&action);
        const QString library = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                                "/../cobol/23226DE6-C3FA-11D5-84D5-10C204000000.so");
        ASSERT_EQ(r.log.size(), 1);
        EXPECT_EQ(r.log[0].level, 1);
        EXPECT_TRUE(r.log[0].text.startsWith(
            "Error: Cannot initialize COBOL Siber System library. You might need to:\n"
            "(1) install the COBOL Siber System libraries first\n"
            "(2) put its Linux library at '" + library + "'"))
            << r.log[0].text.toStdString();
        EXPECT_EQ(r.initResult, 0);
        EXPECT_TRUE(r.rows.isEmpty());
        EXPECT_TRUE(r.hasError);
        EXPECT_EQ(r.runStatus, GlobalParameters::Failed);
        return;
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir("bin"));
    const QString copy = folder.filePath("bin/alone");
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DRAVIK_COBOL_ALONE", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(copy, {"--gtest_filter=MissingComponent.*"});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

} // namespace
