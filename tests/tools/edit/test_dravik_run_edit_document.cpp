// dravik-run --edit making and changing a document as a user does: a new
// file, actions added through the menu, removed and moved, Save and Save as
// with their file modes, and the keys the window names.
#include "edit_window_driver.h"

#include "host/update_class_widget.h"
#include "host/xml_node.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <sys/stat.h>

using namespace editdriver;

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

QStringList tabTexts(EditWindow* window)
{
    QStringList texts;
    for (int i = 0; i < window->tabs()->count(); ++i)
        texts << window->tabs()->tabText(i);
    return texts;
}

QStringList savedNames(const QString& path)
{
    const XMLNode root = XMLNode::parseString(QString::fromUtf8(read(path)));
    QStringList names;
    for (int i = 0; i < root.nChildNode(); ++i)
        names << root.getChildNode(i).getName();
    return names;
}

} // namespace

TEST(DravikRunEditDocument, ANewFileOpensEmptyAndSaveCreatesItForItsOwnerOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.xml"));
    {
        Opened window(path);
        EXPECT_EQ(tabTexts(window.get()), QStringList{QStringLiteral("Document")});
        EXPECT_TRUE(child<QLabel>(window.get(), QStringLiteral("stateLabel"))->text().contains(QStringLiteral("New document")));
        EXPECT_FALSE(window->hasUnsavedChanges()); // nothing to lose yet
        screenshot(window.get(), "empty");

        addThroughMenu(window.get(), QStringLiteral("upsertPostgre"));
        addThroughMenu(window.get(), QStringLiteral("Postgres"));
        addThroughMenu(window.get(), QStringLiteral("ClickHouse"));
        EXPECT_EQ(tabTexts(window.get()),
                  (QStringList{QStringLiteral("1: upsertPostgre"), QStringLiteral("2: Postgres"), QStringLiteral("3: ClickHouse")}));
        EXPECT_TRUE(window->editor(0)->inherits("Interface_actionUpsertPostgre"));
        EXPECT_TRUE(window->editor(1)->inherits("Interface_ActionPostgre"));
        EXPECT_TRUE(window->editor(2)->inherits("Interface_ActionSelectClickHouse"));
        EXPECT_TRUE(window->hasUnsavedChanges());
        window->tabs()->setCurrentIndex(0);
        screenshot(window.get(), "three_actions");
        EXPECT_FALSE(QFile::exists(path)); // nothing written before Save

        press(window.get(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(window->hasUnsavedChanges());
    }
    EXPECT_EQ(modeOf(path), mode_t(0600));
    EXPECT_EQ(savedNames(path), (QStringList{QStringLiteral("upsertPostgre"), QStringLiteral("Postgres"),
                                             QStringLiteral("ClickHouse")}));
    // Opened again, it is the document saved.
    Opened again(path);
    EXPECT_EQ(tabTexts(again.get()).size(), 3);
    EXPECT_FALSE(again->hasUnsavedChanges());
}

TEST(DravikRunEditDocument, WhatCanBeOpenedForEditing)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("folder.xml"));
    write(dir.filePath(QStringLiteral("broken.xml")), "<document><Postgres></document>");
    struct Case {
        const char* guards;
        const char* name;
        bool opens;
        const char* message;
    };
    const Case cases[] = {
        {"a missing file in a folder that exists is a new document", "new.xml", true, ""},
        {"a missing folder cannot hold the new file", "missing/new.xml", false, "does not exist"},
        {"a folder is not a document", "folder.xml", false, "folder.xml"},
        {"a broken file is not taken for a new one", "broken.xml", false, "broken.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guards);
        Document document;
        QString error;
        EXPECT_EQ(loadEditedDocument(dir.filePath(QLatin1String(c.name)), &document, &error), c.opens);
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << error.toStdString();
        if (c.opens) {
            EXPECT_TRUE(document.actions.isEmpty());
            EXPECT_EQ(document.folder, dir.path());
        }
    }
}

// Tabs follow the actions' order through adding after the current tab,
// moving both ways and removing; the document saved holds that order.
TEST(DravikRunEditDocument, AddMoveAndRemoveKeepTabsInTheActionsOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    Opened window(path);
    addThroughMenu(window.get(), QStringLiteral("Postgres"));
    addThroughMenu(window.get(), QStringLiteral("readCobol"));
    window->tabs()->setCurrentIndex(0);
    addThroughMenu(window.get(), QStringLiteral("upsertPostgre")); // after the current tab
    EXPECT_EQ(tabTexts(window.get()), (QStringList{QStringLiteral("1: Postgres"), QStringLiteral("2: upsertPostgre"),
                                                   QStringLiteral("3: readCobol")}));
    EXPECT_EQ(window->tabs()->currentIndex(), 1);

    window->command("actionMoveRight")->trigger();
    EXPECT_EQ(tabTexts(window.get()), (QStringList{QStringLiteral("1: Postgres"), QStringLiteral("2: readCobol"),
                                                   QStringLiteral("3: upsertPostgre")}));
    EXPECT_FALSE(window->command("actionMoveRight")->isEnabled()); // already last
    window->tabs()->setCurrentIndex(0);
    EXPECT_FALSE(window->command("actionMoveLeft")->isEnabled());
    window->tabs()->setCurrentIndex(1);
    window->command("actionMoveLeft")->trigger();
    EXPECT_EQ(tabTexts(window.get()), (QStringList{QStringLiteral("1: readCobol"), QStringLiteral("2: Postgres"),
                                                   QStringLiteral("3: upsertPostgre")}));
    // Each tab still holds its own action's editor.
    EXPECT_TRUE(window->editor(0)->inherits("interface_actionReadCobol"));
    EXPECT_TRUE(window->tabs()->widget(0)->isAncestorOf(window->editor(0)));
    EXPECT_TRUE(window->editor(1)->inherits("Interface_ActionPostgre"));
    EXPECT_TRUE(window->editor(2)->inherits("Interface_actionUpsertPostgre"));

    // An action as it was added goes without a question.
    window->tabs()->setCurrentIndex(0);
    window->command("actionRemove")->trigger();
    EXPECT_EQ(tabTexts(window.get()), (QStringList{QStringLiteral("1: Postgres"), QStringLiteral("2: upsertPostgre")}));

    // One with settings asks; Cancel keeps it, Yes removes it.
    window->tabs()->setCurrentIndex(1);
    QTest::keyClicks(child<QLineEdit>(window->editor(1), QStringLiteral("leTable")), QStringLiteral("items"));
    QString asked;
    whenModal<QMessageBox>([&asked](QMessageBox* box) {
        asked = box->text();
        QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
    });
    window->command("actionRemove")->trigger();
    EXPECT_EQ(asked, QStringLiteral("Remove the action \"2: upsertPostgre\" and its settings?"));
    EXPECT_EQ(window->tabs()->count(), 2);
    whenModal<QMessageBox>([](QMessageBox* box) { QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton); });
    // The tab's close button asks the same.
    QWidget* close = window->tabs()->tabBar()->tabButton(1, QTabBar::RightSide);
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(tabTexts(window.get()), QStringList{QStringLiteral("1: Postgres")});

    QString error;
    ASSERT_TRUE(window->save(&error)) << error.toStdString();
    EXPECT_EQ(savedNames(path), QStringList{QStringLiteral("Postgres")});
    window->command("actionRemove")->trigger();
    EXPECT_EQ(tabTexts(window.get()), QStringList{QStringLiteral("Document")});
    EXPECT_TRUE(window->hasUnsavedChanges());
}

// The column choices of every editor list what the action before it hands
// on, in the order the actions stand now.
TEST(DravikRunEditDocument, ColumnChoicesFollowTheOrder)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.csv"));
    write(input, "id,name\n1,a\n");
    Opened window(dir.filePath(QStringLiteral("doc.xml")), input);
    addThroughMenu(window.get(), QStringLiteral("upsertPostgre"));
    addThroughMenu(window.get(), QStringLiteral("upsertClickHouse"));
    const QVector<ActionItem*>& actions = window->documentActions();
    EXPECT_EQ(actions[0]->knownInputColumns(0), (QStringList{"id", "name"}));
    EXPECT_EQ(actions[1]->knownInputColumns(0), (QStringList{"id", "name", "Postgre_Status_1"}));
    window->command("actionMoveLeft")->trigger();
    EXPECT_EQ(QString::fromUtf8(actions[0]->getName()), QStringLiteral("upsertClickHouse"));
    EXPECT_EQ(actions[0]->knownInputColumns(0), (QStringList{"id", "name"}));
    EXPECT_EQ(actions[1]->knownInputColumns(0), (QStringList{"id", "name", "ClickHouse_Status_1"}));
    // Another input file chosen in the window gives other columns.
    const QString other = dir.filePath(QStringLiteral("other.csv"));
    write(other, "k,v\n");
    window->runPanel()->setInputPath(other);
    EXPECT_EQ(actions[0]->knownInputColumns(0), (QStringList{"k", "v"}));
}

TEST(DravikRunEditDocument, SaveAsWritesTheNewFileWithTheModeRulesOfSave)
{
    struct Case {
        const char* guards;
        bool targetExists;
        mode_t expected;
    };
    const Case cases[] = {
        {"a new file is readable by its owner only", false, 0600},
        {"a file that exists keeps its mode", true, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guards);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.xml"));
        write(path, "<document fileVersion='4.11'/>\n");
        const QString target = dir.filePath(QStringLiteral("copy.xml"));
        if (c.targetExists) {
            write(target, "old");
            ::chmod(QFile::encodeName(target).constData(), 0644);
        }
        Opened window(path);
        addThroughMenu(window.get(), QStringLiteral("readCobol"));
        // The file name typed into the dialog, then Enter.
        whenModal<QFileDialog>([target](QFileDialog* dialog) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(target);
            QTest::keyClick(name, Qt::Key_Return);
        });
        if (c.targetExists)
            whenModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
        press(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(window->path(), target);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("copy.xml - dravik-run"));
        EXPECT_FALSE(window->hasUnsavedChanges());
        EXPECT_EQ(savedNames(target), QStringList{QStringLiteral("readCobol")});
        EXPECT_EQ(modeOf(target), c.expected);
        EXPECT_EQ(read(path), QByteArray("<document fileVersion='4.11'/>\n")); // the old file as it was
    }
}

// What a key does is written in the menu entry and in the button's tool tip.
TEST(DravikRunEditDocument, MenusAndToolTipsNameTheKeys)
{
    QTemporaryDir dir;
    Opened window(dir.filePath(QStringLiteral("doc.xml")));
    struct Case {
        const char* command;
        const char* keys;
        const char* button;
    };
    const Case cases[] = {
        {"actionSave", "Ctrl+S", "saveButton"},
        {"actionRun", "Ctrl+R", "runButton"},
        {"actionStop", "Esc", "stopButton"},
        {"actionSaveAs", "Ctrl+Shift+S", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        QAction* command = window->command(c.command);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->shortcut().toString(), QLatin1String(c.keys));
        if (c.button)
            EXPECT_TRUE(child<QPushButton>(window.get(), QLatin1String(c.button))->toolTip().contains(QLatin1String(c.keys)));
    }
    // The list of actions to add names each with its description.
    QAction* entry = window->findChild<QAction*>(QStringLiteral("actionAdd_upsertPostgre"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("upsertPostgre - Insert, Update or Delete rows into a PostgreSQL database"));
    EXPECT_EQ(window->findChild<QMenu*>(QStringLiteral("menuAdd"))->actions().size(), 7);
}
