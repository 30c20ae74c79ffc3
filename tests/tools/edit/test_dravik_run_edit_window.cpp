// The edit window as a document's keeper: Save as into another folder keeps
// the files the document names, the document's comments survive saving,
// the window fits its screen with the editors scrolling, the title tells
// unsaved changes, and Save as adds ".xml".
#include "edit_window_driver.h"

#include "host/update_class_widget.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

using namespace editdriver;

namespace {

const char kExamples[] = DRAVIK_SOURCE_DIR "/examples";

// The example account file with its FDD and copybook, in folder.
void copyAccounts(const QString& folder)
{
    QDir().mkpath(folder);
    for (const char* name : {"cobol_accounts.fdd", "cobol_accounts.cpy", "cobol_accounts.dat"})
        ASSERT_TRUE(QFile::copy(QStringLiteral("%1/%2").arg(QLatin1String(kExamples), QLatin1String(name)),
                                folder + QLatin1Char('/') + QLatin1String(name)));
}

QString fileNameIn(const QString& document)
{
    const XMLNode root = XMLNode::parseString(QString::fromUtf8(read(document)));
    return root.getChildNode("readCobol").getAttribute("fileName");
}

// dravik-run on the document, from another folder than the document's.
int runProgram(const QStringList& arguments, QByteArray* out = nullptr)
{
    QProcess program;
    program.setWorkingDirectory(QDir::tempPath());
    program.start(QStringLiteral(DRAVIK_APP_DIR "/dravik-run"), arguments);
    EXPECT_TRUE(program.waitForFinished(60000));
    if (out)
        *out = program.readAllStandardOutput();
    return program.exitCode();
}

} // namespace

// A relative file name names the same file after Save as into another
// folder: the saved copy runs where the original did.
TEST(DravikRunEditWindow, SaveAsIntoAnotherFolderKeepsTheFilesTheDocumentNames)
{
    QTemporaryDir top;
    const QString home = top.filePath(QStringLiteral("project"));
    copyAccounts(home);
    write(home + QStringLiteral("/doc.xml"),
          "<document fileVersion='4.11'>\n<readCobol version='3.22' fileName='cobol_accounts.fdd'/>\n</document>\n");
    QByteArray original;
    ASSERT_EQ(runProgram({home + QStringLiteral("/doc.xml")}, &original), 0);
    ASSERT_FALSE(original.isEmpty());

    struct Case {
        const char* name;
        QString target;
        QString expected; // the fileName the copy holds
    };
    const Case cases[] = {
        {"a folder beside", top.filePath(QStringLiteral("elsewhere/copy.xml")), home + QStringLiteral("/cobol_accounts.fdd")},
        {"the folder above", top.filePath(QStringLiteral("copy.xml")), QStringLiteral("project/cobol_accounts.fdd")},
        {"the same folder", home + QStringLiteral("/copy.xml"), QStringLiteral("cobol_accounts.fdd")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(QFileInfo(c.target).absolutePath());
        Opened window(home + QStringLiteral("/doc.xml"));
        QString error;
        ASSERT_TRUE(window->saveAs(c.target, &error)) << error.toStdString();
        EXPECT_EQ(fileNameIn(c.target), c.expected);
        EXPECT_TRUE(window->movedSettingsKept().isEmpty());
        EXPECT_FALSE(window->hasUnsavedChanges());
        // The editor shows the name the copy holds.
        EXPECT_EQ(child<QLineEdit>(window->editor(0), QStringLiteral("leFilename"))->text(), c.expected);
        QByteArray copied;
        EXPECT_EQ(runProgram({c.target}, &copied), 0);
        EXPECT_EQ(copied, original);
        // Saved again where it now is, nothing changes.
        ASSERT_TRUE(window->save(&error)) << error.toStdString();
        EXPECT_EQ(fileNameIn(c.target), c.expected);
    }
    EXPECT_EQ(fileNameIn(home + QStringLiteral("/doc.xml")), QStringLiteral("cobol_accounts.fdd"));

    // A name made with a variable cannot be followed: it stays, and the
    // window names it.
    write(home + QStringLiteral("/vars.xml"),
          "<document fileVersion='4.11'>\n<readCobol version='3.22' fileName='${NAME}.fdd'/>\n</document>\n");
    Opened window(home + QStringLiteral("/vars.xml"));
    QString error;
    ASSERT_TRUE(window->saveAs(top.filePath(QStringLiteral("elsewhere/vars.xml")), &error));
    EXPECT_EQ(fileNameIn(top.filePath(QStringLiteral("elsewhere/vars.xml"))), QStringLiteral("${NAME}.fdd"));
    EXPECT_EQ(window->movedSettingsKept(), QStringList{QStringLiteral("1: readCobol fileName='${NAME}.fdd'")});
}

// Comments outside the actions stay where they stand, through Save
// untouched, after a move, and through --save.
TEST(DravikRunEditWindow, SavingKeepsTheDocumentsComments)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    write(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<!-- what this document is for -->\n"
                "<document fileVersion='4.11'>\n"
                "<!-- the accounts -->\n"
                "<readCobol version='3.22' fileName='a.fdd'/>\n"
                "<!-- then the copy --><!-- in two -->\n"
                "<ClickHouse version='1' url='http://localhost:8123/'><!-- gone with the element --><sql>SELECT 1</sql></ClickHouse>\n"
                "<!-- the end -->\n"
                "</document>\n"
                "<!-- after all -->\n");
    const auto comments = [](const QString& file) {
        QStringList found;
        const QString text = QString::fromUtf8(read(file));
        int at = 0;
        while ((at = text.indexOf(QLatin1String("<!--"), at)) >= 0) {
            const int end = text.indexOf(QLatin1String("-->"), at);
            found << text.mid(at + 4, end - at - 4).trimmed();
            at = end;
        }
        return found;
    };
    {
        Opened window(path);
        press(window.get(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(comments(path), (QStringList{"what this document is for", "the accounts", "then the copy", "in two",
                                               "the end", "after all"}));
        // A moved action takes the comments before it along.
        window->tabs()->setCurrentIndex(0);
        window->command("actionMoveRight")->trigger();
        press(window.get(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(comments(path), (QStringList{"what this document is for", "then the copy", "in two", "the accounts",
                                               "the end", "after all"}));
        const QString text = QString::fromUtf8(read(path));
        EXPECT_LT(text.indexOf(QLatin1String("in two")), text.indexOf(QLatin1String("<ClickHouse")));
        EXPECT_LT(text.indexOf(QLatin1String("the accounts")), text.indexOf(QLatin1String("<readCobol")));
        EXPECT_GT(text.indexOf(QLatin1String("the accounts")), text.indexOf(QLatin1String("<ClickHouse")));
    }
    const QString saved = dir.filePath(QStringLiteral("saved.xml"));
    EXPECT_EQ(runProgram({QStringLiteral("--save"), saved, path}), 0);
    EXPECT_EQ(comments(saved), comments(path));
}

// On a small screen the window keeps within it, its buttons in sight, and
// the editors scroll inside their tabs; more room goes to the rows.
TEST(DravikRunEditWindow, TheWindowFitsTheScreenAndTheEditorsScroll)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    write(path, "<document fileVersion='4.11'>\n<ClickHouse version='1'><sql>SELECT 1</sql></ClickHouse>\n"
                "</document>\n");
    Opened window(path);
    const QRect available = window->screen()->availableGeometry();
    const auto fits = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_TRUE(available.contains(window->geometry()))
            << window->width() << "x" << window->height() << " on " << available.width() << "x" << available.height();
        for (const char* name : {"runButton", "stopButton", "saveButton", "pteLog", "tvRows"}) {
            auto* w = child<QWidget>(window.get(), QLatin1String(name));
            const QRect at(w->mapTo(window.get(), QPoint(0, 0)), w->size());
            EXPECT_TRUE(window->rect().contains(at)) << name;
            EXPECT_GE(w->height(), 20) << name;
        }
    };
    fits("opened");
    addThroughMenu(window.get(), QStringLiteral("upsertClickHouse"));
    fits("an action added");
    for (int i = 0; i < 2; ++i) {
        auto* scroll = qobject_cast<QScrollArea*>(window->tabs()->widget(i));
        ASSERT_NE(scroll, nullptr);
        window->tabs()->setCurrentIndex(i);
        QApplication::processEvents();
        QWidget* editor = window->editor(i);
        EXPECT_GE(editor->height(), editor->minimumSizeHint().height()) << i;
        if (editor->height() > scroll->viewport()->height()) {
            EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << i;
        }
    }
    // The first editor is taller than what the screen leaves it.
    window->tabs()->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_GT(qobject_cast<QScrollArea*>(window->tabs()->widget(0))->verticalScrollBar()->maximum(), 0);

    // More room (a maximized window on a larger screen) goes to the rows.
    auto* table = child<QWidget>(window.get(), QStringLiteral("tvRows"));
    const int tabsBefore = window->tabs()->height();
    const int tableBefore = table->height();
    window->resize(window->width() + 200, window->height() + 300);
    QApplication::processEvents();
    EXPECT_GE(table->height(), tableBefore + 250);
    EXPECT_LE(qAbs(window->tabs()->height() - tabsBefore), 10);
}

// "*" in the title while the document differs from its file; Save as adds
// ".xml" to a name without a suffix.
TEST(DravikRunEditWindow, TheTitleShowsUnsavedChangesAndSaveAsAddsXml)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    write(path, "<document fileVersion='4.11'>\n<readCobol version='3.22' fileName='a.fdd'/>\n</document>\n");
    Opened window(path);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("doc.xml - dravik-run"));
    auto* fileName = child<QLineEdit>(window->editor(0), QStringLiteral("leFilename"));
    fileName->setFocus();
    QTest::keyClick(fileName, Qt::Key_End);
    QTest::keyClicks(fileName, QStringLiteral("x"));
    QTest::keyClick(fileName, Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->windowTitle() == QLatin1String("doc.xml* - dravik-run"); }, 3000))
        << window->windowTitle().toStdString();
    press(window.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("doc.xml - dravik-run"));

    whenModal<QFileDialog>([&dir](QFileDialog* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(dir.filePath(QStringLiteral("copy")));
        QTest::keyClick(name, Qt::Key_Return);
    });
    press(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window->path(), dir.filePath(QStringLiteral("copy.xml")));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("copy.xml"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("copy"))));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("copy.xml - dravik-run"));
}
