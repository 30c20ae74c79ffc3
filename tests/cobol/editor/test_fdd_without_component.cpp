// Without the COBOL component beside the application folder the FDD dialog
// cannot read the record description: it says what to install and writes
// nothing. The test program copies itself into a folder with no component
// and runs there.
#include "support/editor_probe.h"
#include "prompt_recorder.h"

#include "cobol/editor/interface_gen_fdd.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

using namespace editorprobe;

// One test body serves two processes, told apart by the environment variable DRAVIK_COBOL_ALONE.
// Without it, the body copies the running program into a temporary bin folder, starts the copy
// with the variable set and judges it by its exit code. With it, the body drives the dialog
// through its widgets, then checks the one recorded prompt and that no output file exists.
TEST(FddWithoutComponent, GoNamesTheLibraryAndWritesNothing)
{
    if (qEnvironmentVariableIsSet("DRAVIK_COBOL_ALONE")) {
        QTemporaryDir folder;
        QFile copybook(folder.filePath("r.cpy"));
        ASSERT_TRUE(copybook.open(QIODevice::WriteOnly));
        copybook.write("       01 R.\n          05 A PIC X(3).\n");
        copybook.close();
        PromptRecorder answers;
        Interface_GenFDD dialog(nullptr);
        dialog.show();
        dialog.findChild<QLineEdit*>("lineEdit")->setText(copybook.fileName());
        dialog.findChild<QLineEdit*>("lineEdit_2")->setText(folder.filePath("r.fdd"));
        click(dialog.findChild<QPushButton*>("pbGo"));
        // The expected path starts from the folder of the running program. The parent put the copy
        // in bin/alone, so "/../cobol" lands inside its temporary folder, where no cobol folder
        // was made.
        const QString library = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                                "/../cobol/23226DE6-C3FA-11D5-84D5-10C204000000.so");
        ASSERT_EQ(answers.prompts.size(), 1);
        EXPECT_EQ(answers.prompts[0].kind, PromptKind::Error);
        EXPECT_TRUE(answers.prompts[0].text.startsWith("Error: Cannot initialize COBOL Siber System library"))
            << answers.prompts[0].text.toStdString();
        EXPECT_TRUE(answers.prompts[0].text.contains("(2) put its Linux library at '" + library + "'"));
        EXPECT_TRUE(answers.prompts[0].text.endsWith("No FDD file was written."));
        EXPECT_FALSE(QFileInfo::exists(folder.filePath("r.fdd")));
        EXPECT_TRUE(dialog.isVisible());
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
    // Without this variable the copy would take the parent's path too and start yet another copy
    // of itself.
    env.insert("DRAVIK_COBOL_ALONE", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The filter keeps the copy to this suite, so its exit code speaks for this test alone.
    child.start(copy, {"--gtest_filter=FddWithoutComponent.*"});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}
