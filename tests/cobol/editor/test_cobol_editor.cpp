// The "readCobol" editor as a user sees and drives it: what it shows, what
// each change stores and notifies, the FDD file dialog and its folders, and
// the dialog that creates a new FDD file.
#include "support/editor_probe.h"
#include "prompt_recorder.h"

#include "cobol/cobol_reader.h"
#include "cobol/editor/interface_action_read_cobol.h"
#include "cobol/editor/interface_gen_fdd.h"

#include "host/global_parameters.h"
#include "support/action_documents.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

using namespace editorprobe;

namespace {

// Builds a CobolReader from a document text and opens its real editor on it, so a test can drive
// the controls and then read the result from action, parameters or widget.
struct Editor {
    explicit Editor(const char* document = "<readCobol version='3.22' trim='0' fileName='in/accounts.fdd'/>")
        : action(parseDocument(QString::fromUtf8(document)), &parameters)
    {
        // The folder has to be known before the editor opens: names are expanded and contracted
        // against it, so <folder>/sub/new.fdd is stored as sub/new.fdd.
        parameters.documentFolder = documents.path();
        // The editor is created without a parent, so the unique_ptr is its only owner.
        widget.reset(static_cast<interface_actionReadCobol*>(action.createEditor(nullptr)));
        widget->show();
        // Key presses reach a line edit reliably only in an active window, so construction waits
        // for it. EXPECT is used because the ASSERT macros return and cannot stand in a
        // constructor.
        QApplication::setActiveWindow(widget.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(widget.get()));
    }
    template <typename T>
    T* get(const char* name) { return child<T>(widget.get(), name); }

    // The order of these members matters. The action keeps using parameters, whose address it
    // gets, and the widget edits the action. Destruction runs backwards, so the widget goes first
    // and the folder last.
    QTemporaryDir documents;
    GlobalParameters parameters;
    CobolReader action;
    std::unique_ptr<interface_actionReadCobol> widget;
};

// Runs f on the editor's FDD dialog once it is shown, then closes it if f
// left it open.
void whenDialogShows(QWidget* editor, std::function<void(Interface_GenFDD*)> f, int tries = 200)
{
    // The click on "pbGenFDD" returns only after the dialog has closed, so this must be called
    // before that click and do its work from a timer. It looks every 10 ms and gives up after 200
    // retries, about two seconds. f is copied because the timer fires after this call has
    // returned.
    QTimer::singleShot(10, [editor, f, tries]() {
        auto* dialog = editor->findChild<Interface_GenFDD*>();
        if (!dialog || !dialog->isVisible()) {
            if (tries > 0)
                whenDialogShows(editor, f, tries - 1);
            else
                ADD_FAILURE() << "the FDD dialog was not shown";
            return;
        }
        f(dialog);
        // Without this a dialog left open by f would keep the click that opened it from returning,
        // and the test would hang.
        if (dialog->isVisible())
            dialog->reject();
    });
}

} // namespace

TEST(CobolEditor, ShowsEverySetting)
{
    // Counting starts before the editor exists, so a notification sent while it is built and
    // filled would show up in the zero expected below.
    Notifications sent;
    Editor e;
    EXPECT_EQ(e.widget->objectName(), QStringLiteral("interface_actionReadCobol"));
    EXPECT_EQ(e.widget->windowTitle(), QStringLiteral("interface_actionReadCobol"));
    EXPECT_EQ(e.widget->size(), QSize(568, 300));
    EXPECT_EQ(e.get<QLineEdit>("leFilename")->text(), QStringLiteral("in/accounts.fdd"));
    EXPECT_FALSE(e.get<QCheckBox>("cbTrim")->isChecked());
    EXPECT_EQ(e.get<QLabel>("label")->text(), QStringLiteral("FDD FileName:"));
    EXPECT_EQ(e.get<QPushButton>("pbBrowse")->text(), QStringLiteral("Browse"));
    EXPECT_LE(e.get<QPushButton>("pbBrowse")->maximumWidth(), 100);
    EXPECT_EQ(e.get<QCheckBox>("cbTrim")->text(), QStringLiteral("Right Trim"));
    EXPECT_EQ(e.get<QPushButton>("pbGenFDD")->text(), QStringLiteral("  Create new FDD File  "));
    EXPECT_EQ(sent.modified() + sent.properties(), 0);
    // With no attributes the defaults show: trim is on and the name is empty. The first document
    // sets trim='0', so its unchecked box proves that the attribute was read.
    Editor defaults("<readCobol/>");
    EXPECT_TRUE(defaults.get<QCheckBox>("cbTrim")->isChecked());
    EXPECT_EQ(defaults.get<QLineEdit>("leFilename")->text(), QString());
}

TEST(CobolEditor, TypingTheFileNameStoresItAndKeepsTheFolder)
{
    Editor e;
    Notifications sent;
    // One key is typed at the end of the existing text. Each change of the text notifies, so a
    // longer string would raise the count expected below.
    type(e.get<QLineEdit>("leFilename"), "x");
    EXPECT_EQ(e.action.fileName, QStringLiteral("in/accounts.fddx"));
    EXPECT_EQ(sent.properties(), 1);
    EXPECT_EQ(sent.modified(), 0);
    // The read folder follows the name typed (relative to the working folder,
    // as the host resolves it).
    EXPECT_EQ(e.parameters.dataDirRead(), QFileInfo(QStringLiteral("in/accounts.fddx")).absolutePath());
    click(e.get<QCheckBox>("cbTrim"));
    EXPECT_TRUE(e.action.trim);
    // The count runs on from the typing above: one for the name, one for the box.
    EXPECT_EQ(sent.properties(), 2);
    EXPECT_TRUE(savedText(e.action).contains(QStringLiteral("fileName='in/accounts.fddx'")));
}

TEST(CobolEditor, RefreshShowsTheActionWithoutNotifyingAndCommitStoresTheText)
{
    Editor e;
    Notifications sent;
    // The fields are set behind the editor's back, so the line edit can only learn the new name
    // through the refresh.
    e.action.fileName = QStringLiteral("other.fdd");
    e.action.trim = true;
    e.widget->refreshDisplayOfProperties();
    EXPECT_EQ(e.get<QLineEdit>("leFilename")->text(), QStringLiteral("other.fdd"));
    EXPECT_FALSE(e.get<QCheckBox>("cbTrim")->isChecked()); // the trim box is left alone
    EXPECT_EQ(sent.properties() + sent.modified(), 0);
    e.widget->commitDisplayedProperties();
    // The text shown equals the name stored, so the commit has nothing to store and stays silent.
    EXPECT_EQ(sent.properties(), 0);
    {
        // With its signals blocked the line edit cannot store the text as it changes, which leaves
        // the commit as the only way for third.fdd to reach the action. The scope ends the block
        // before the commit.
        const QSignalBlocker blocker(e.get<QLineEdit>("leFilename"));
        e.get<QLineEdit>("leFilename")->setText(QStringLiteral("third.fdd"));
    }
    e.widget->commitDisplayedProperties();
    EXPECT_EQ(e.action.fileName, QStringLiteral("third.fdd"));
    EXPECT_EQ(sent.properties(), 1);
}

TEST(CobolEditor, TheFileDialogStartsInTheDataFolderWithoutAFile)
{
    PromptRecorder answers;
    Editor e("<readCobol/>");
    QTemporaryDir data;
    // Only the read folder is set, yet the dialog has to start in dataDirWrite(). The two checks
    // below therefore also require the write folder to give the same path here.
    e.parameters.setDataDirRead(data.path());
    click(e.get<QPushButton>("pbBrowse")); // cancelled
    ASSERT_EQ(answers.choices.size(), 1);
    EXPECT_EQ(answers.choices[0].folder, e.parameters.dataDirWrite());
    EXPECT_EQ(answers.choices[0].folder, QFileInfo(data.path()).absoluteFilePath());
    EXPECT_EQ(answers.choices[0].caption, QStringLiteral("Choose FDD file..."));
    EXPECT_EQ(answers.choices[0].filter, QStringLiteral("FDD Files (*.fdd);; All files (*.*)"));
    EXPECT_FALSE(answers.choices[0].forSaving);
    EXPECT_EQ(e.action.fileName, QString());
}

TEST(CobolEditor, AChosenFileIsStoredInItsContractedForm)
{
    PromptRecorder answers;
    Editor e;
    const QString chosen = e.documents.filePath(QStringLiteral("sub/new.fdd"));
    // The recorder hands this name to the next file dialog. The file is not created, so the choice
    // must be stored without the file existing.
    answers.nextFiles << chosen;
    Notifications sent;
    click(e.get<QPushButton>("pbBrowse"));
    ASSERT_EQ(answers.choices.size(), 1);
    // The start: the file named now, expanded against the document folder.
    EXPECT_EQ(answers.choices[0].folder, e.documents.filePath(QStringLiteral("in/accounts.fdd")));
    EXPECT_EQ(e.action.fileName, QStringLiteral("sub/new.fdd"));
    EXPECT_EQ(e.get<QLineEdit>("leFilename")->text(), QStringLiteral("sub/new.fdd"));
    // The action and the line edit both change, but the choice counts as a single change.
    EXPECT_EQ(sent.properties(), 1);
}

TEST(CobolEditor, ChoosingTheFileAlreadyNamedSetsTheReadFolderToTheStartOnly)
{
    PromptRecorder answers;
    Editor e;
    const QString named = e.documents.filePath(QStringLiteral("in/accounts.fdd"));
    QDir().mkpath(e.documents.filePath(QStringLiteral("in")));
    answers.nextFiles << named;
    Notifications sent;
    click(e.get<QPushButton>("pbBrowse"));
    // The chosen absolute path contracts to the name already stored, so nothing is notified,
    // although the read folder still moves to the folder of that file.
    EXPECT_EQ(e.action.fileName, QStringLiteral("in/accounts.fdd"));
    EXPECT_EQ(e.parameters.dataDirRead(), QFileInfo(named).absolutePath());
    EXPECT_EQ(sent.properties(), 0);
}

TEST(CobolEditor, CloseOfTheFddDialogChangesNothing)
{
    PromptRecorder answers;
    Editor e;
    Notifications sent;
    bool shown = false;
    // The lambda captures locals by reference, which works because the click below does not return
    // before the dialog has closed.
    whenDialogShows(e.widget.get(), [&](Interface_GenFDD* dialog) {
        shown = true;
        EXPECT_EQ(dialog->parentWidget(), e.widget.get());
        EXPECT_TRUE(dialog->isModal());
        click(dialog->findChild<QPushButton*>(QStringLiteral("pbClose")));
        EXPECT_FALSE(dialog->isVisible());
    });
    click(e.get<QPushButton>("pbGenFDD"));
    // Guards against a pass in which the checks inside the lambda were not run.
    EXPECT_TRUE(shown);
    EXPECT_EQ(e.action.fileName, QStringLiteral("in/accounts.fdd"));
    EXPECT_EQ(sent.properties() + sent.modified(), 0);
    EXPECT_TRUE(answers.prompts.isEmpty());
}

TEST(CobolEditor, ANewFddFileIsNamedInTheEditor)
{
    PromptRecorder answers;
    Editor e;
    QFile copybook(e.documents.filePath(QStringLiteral("rec.cpy")));
    ASSERT_TRUE(copybook.open(QIODevice::WriteOnly));
    // Seven blanks put the 01 level in column 8, where fixed format expects it.
    copybook.write("       01 R.\n          05 R-NAME PIC X(8).\n");
    copybook.close();
    Notifications sent;
    whenDialogShows(e.widget.get(), [&](Interface_GenFDD* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit"))->setText(copybook.fileName());
        dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_2"))->setText(e.documents.filePath(QStringLiteral("made.fdd")));
        // A successful Go closes the dialog by itself, so whenDialogShows finds it hidden and does
        // not reject it. The editor then takes over the created file, contracted to made.fdd.
        click(dialog->findChild<QPushButton*>(QStringLiteral("pbGo")));
    });
    click(e.get<QPushButton>("pbGenFDD"));
    EXPECT_TRUE(QFileInfo::exists(e.documents.filePath(QStringLiteral("made.fdd"))));
    EXPECT_EQ(e.action.fileName, QStringLiteral("made.fdd"));
    EXPECT_EQ(e.get<QLineEdit>("leFilename")->text(), QStringLiteral("made.fdd"));
    EXPECT_EQ(sent.properties(), 1);
}

TEST(CobolEditor, Pictures)
{
    Editor e;
    const QString folder = screenshotFolder();
    expectEverythingReadable(e.widget.get());
    EXPECT_TRUE(e.widget->grab().save(folder + QStringLiteral("/interface_actionReadCobol.png")));
    Interface_GenFDD dialog(e.widget.get());
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.size(), QSize(1280, 560));
    expectEverythingReadable(&dialog);
    EXPECT_TRUE(dialog.grab().save(folder + QStringLiteral("/Interface_GenFDD.png")));
}

TEST(CobolEditor, OpeningAndClosingUntouchedChangesNothing)
{
    // The three documents cover absent attributes, a relative name with trim off, and an absolute
    // name with trim on.
    for (const char* document : {"<readCobol/>", "<readCobol version='3.22' trim='0' fileName='in/accounts.fdd'/>",
                                 "<readCobol fileName='/abs/x.fdd' trim='1'/>"})
        expectUntouchedEditorKeepsDocument<CobolReader, interface_actionReadCobol>(document);
}
