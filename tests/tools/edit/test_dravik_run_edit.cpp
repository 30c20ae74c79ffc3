// dravik-run --edit as a user drives it: the tabs of a document's actions,
// edits with keys and mouse on the real widgets, Save, the question on
// closing with unsaved changes, and the document read back.
#include "edit_command.h"
#include "edit_window.h"
#include "edit_window_driver.h"

#include "clickhouse/reader/clickhouse_reader.h"
#include "cobol/cobol_reader.h"
#include "postgres/writer/postgres_writer.h"

#include "host/global_parameters.h"
#include "host/main_ui.h"
#include "host/update_class_widget.h"
#include "host/xml_node.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using editdriver::child;
using editdriver::whenModal;

namespace {

const char kDocument[] =
    "<?xml version='1.0' encoding='UTF-8'?>\n"
    "<document fileVersion='4.11'>\n"
    "<upsertPostgre version='2.46' login='ann' password='pw' ep='0' table='items' operation='0'>"
    "<keyCols/><updateCols/></upsertPostgre>\n"
    "<ClickHouse version='1' url='http://localhost:8123/'><sql>SELECT 1</sql></ClickHouse>\n"
    "<readCobol/>\n"
    "</document>\n";

// A document's actions, made the way the program makes them.
struct Loaded {
    explicit Loaded(const QString& path, bool inClear = false)
    {
        parameters.passwordsInClear = inClear;
        QString error;
        EXPECT_TRUE(loadDocument(path, &document, &error)) << error.toStdString();
        for (const XMLNode& node : document.actions) {
            const QString name = node.getName();
            if (name == QLatin1String("upsertPostgre"))
                actions.append(new PostgresWriter(node, &parameters));
            else if (name == QLatin1String("ClickHouse"))
                actions.append(new ClickHouseReader(node, &parameters));
            else if (name == QLatin1String("readCobol"))
                actions.append(new CobolReader(node, &parameters));
        }
    }
    ~Loaded() { qDeleteAll(actions); }
    PostgresWriter* writer() const { return static_cast<PostgresWriter*>(actions.value(0)); }
    ClickHouseReader* reader() const { return static_cast<ClickHouseReader*>(actions.value(1)); }

    GlobalParameters parameters;
    Document document;
    QVector<ActionItem*> actions;
};

struct Files {
    Files()
    {
        EXPECT_TRUE(dir.isValid());
        write(documentPath(), kDocument);
        write(inputPath(), "id,name,flag\n1,a,Y\n");
    }
    QString documentPath() const { return dir.filePath(QStringLiteral("doc.xml")); }
    QString inputPath() const { return dir.filePath(QStringLiteral("in.csv")); }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QByteArray document() const
    {
        QFile file(documentPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

EditWindow* findWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<EditWindow*>(w))
            if (window->isVisible())
                return window;
    return nullptr;
}

void clickMark(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
}

void typeAtEnd(QWidget* widget, const QString& text)
{
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_End);
    QTest::keyClicks(widget, text);
}

// Runs dravik-run's editing of the document with the driver; fails the test
// when the window is still open after it.
int edit(const Files& files, Loaded& loaded, std::function<void(EditWindow*)> driver, bool withInput = true)
{
    bool driven = false;
    QTimer::singleShot(0, [&] {
        EditWindow* window = findWindow();
        EXPECT_NE(window, nullptr);
        if (window) {
            QApplication::setActiveWindow(window);
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
            driver(window);
        }
        driven = true;
        if (window && window->isVisible()) {
            ADD_FAILURE() << "the window is still open";
            window->hide();
            QApplication::quit();
        }
    });
    const int status = editDocument(files.documentPath(), loaded.document, loaded.actions, &loaded.parameters,
                                    withInput ? files.inputPath() : QString());
    EXPECT_TRUE(driven);
    return status;
}

} // namespace

TEST(DravikRunEdit, OneTabPerActionWithItsEditor)
{
    Files files;
    Loaded loaded(files.documentPath());
    const int status = edit(files, loaded, [](EditWindow* window) {
        QTabWidget* tabs = window->tabs();
        ASSERT_EQ(tabs->count(), 3);
        EXPECT_EQ(tabs->tabText(0), QStringLiteral("1: upsertPostgre"));
        EXPECT_EQ(tabs->tabText(1), QStringLiteral("2: ClickHouse"));
        EXPECT_EQ(tabs->tabText(2), QStringLiteral("3: readCobol"));
        EXPECT_TRUE(window->editor(0)->inherits("Interface_actionUpsertPostgre"));
        EXPECT_TRUE(window->editor(1)->inherits("Interface_ActionSelectClickHouse"));
        ASSERT_NE(window->editor(2), nullptr);
        EXPECT_TRUE(window->editor(2)->inherits("interface_actionReadCobol"));
        // Every editor keeps at least the size its form needs; a tab smaller
        // than that scrolls.
        for (int i = 0; i < tabs->count(); ++i) {
            QWidget* editor = window->editor(i);
            EXPECT_GE(editor->width(), editor->minimumSizeHint().width()) << i;
            EXPECT_GE(editor->height(), editor->minimumSizeHint().height()) << i;
            EXPECT_TRUE(tabs->widget(i)->inherits("QScrollArea")) << i;
        }
        const QString folder = QDir::cleanPath(QStringLiteral(DRAVIK_APP_DIR "/../screenshots"));
        QDir().mkpath(folder);
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            const QString file = QStringLiteral("%1/dravik-run-edit_%2.png").arg(folder).arg(i + 1);
            EXPECT_TRUE(window->grab().save(file)) << file.toStdString();
        }
        window->close();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(files.document(), QByteArray(kDocument)); // nothing changed, nothing written
}

// Edit with keys and mouse, Save, then the document read back holds the
// changes and shows them again.
TEST(DravikRunEdit, EditSaveAndReload)
{
    Files files;
    {
        Loaded loaded(files.documentPath());
        const int status = edit(files, loaded, [](EditWindow* window) {
            QWidget* writer = window->editor(0);
            typeAtEnd(child<QLineEdit>(writer, "leTable"), QStringLiteral("_new"));
            typeAtEnd(child<QLineEdit>(writer, "lePassword"), QStringLiteral("2"));
            child<QTabWidget>(writer, "tabWidget")->setCurrentIndex(1);
            QApplication::processEvents();
            clickMark(child<QCheckBox>(writer, "cbAllowStrangeChars"));
            clickMark(child<QRadioButton>(writer, "rbWriteSelectedRows"));
            // The column choice lists the input's header; pick "flag".
            whenModal<QDialog>([](QDialog* dialog) {
                auto* list = dialog->findChild<QListWidget*>();
                ASSERT_NE(list, nullptr);
                QStringList names;
                for (int i = 0; i < list->count(); ++i)
                    names << list->item(i)->text();
                EXPECT_EQ(names, (QStringList{"id", "name", "flag"}));
                list->item(2)->setSelected(true);
                auto* buttons = dialog->findChild<QDialogButtonBox*>();
                QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            });
            auto* testVar = child<QPushButton>(writer, "pbTestVar");
            QTest::mouseClick(testVar, Qt::LeftButton);
            EXPECT_EQ(testVar->text(), QStringLiteral("flag"));
            typeAtEnd(child<QLineEdit>(writer, "leEqualValue"), QStringLiteral("Y"));

            window->tabs()->setCurrentIndex(1);
            QApplication::processEvents();
            QWidget* reader = window->editor(1);
            typeAtEnd(child<QPlainTextEdit>(reader, "pteSQLCode"), QStringLiteral(" + 1"));

            QTest::mouseClick(child<QPushButton>(window, "saveButton"), Qt::LeftButton);
            EXPECT_TRUE(child<QLabel>(window, "stateLabel")->text().startsWith(QStringLiteral("Saved to")));
            EXPECT_FALSE(window->hasUnsavedChanges());
            window->close();
        });
        EXPECT_EQ(status, 0);
    }

    const QString saved = QString::fromUtf8(files.document());
    // The password is kept protected, not as typed.
    EXPECT_FALSE(saved.contains(QStringLiteral("pw2"))) << saved.toStdString();
    const XMLNode root = XMLNode::parseString(saved);
    EXPECT_EQ(root.getChildNode(0).getAttribute("ep"), QString());

    Loaded reloaded(files.documentPath());
    ASSERT_EQ(reloaded.actions.size(), 3);
    EXPECT_EQ(reloaded.writer()->table, QStringLiteral("items_new"));
    EXPECT_EQ(reloaded.writer()->password, QStringLiteral("pw2"));
    EXPECT_TRUE(reloaded.writer()->allowStrangeChars);
    EXPECT_FALSE(reloaded.writer()->writeAllRows);
    EXPECT_EQ(reloaded.writer()->testCol, QStringLiteral("flag"));
    EXPECT_EQ(reloaded.writer()->testValue, QStringLiteral("Y"));
    EXPECT_EQ(reloaded.reader()->sql, QStringLiteral("SELECT 1 + 1"));
    // And the editors show it again.
    EditWindow again(files.documentPath(), reloaded.document, reloaded.actions, &reloaded.parameters, QStringList());
    EXPECT_EQ(child<QLineEdit>(again.editor(0), "leTable")->text(), QStringLiteral("items_new"));
    EXPECT_EQ(child<QPushButton>(again.editor(0), "pbTestVar")->text(), QStringLiteral("flag"));
    EXPECT_TRUE(child<QCheckBox>(again.editor(0), "cbAllowStrangeChars")->isChecked());
    EXPECT_EQ(child<QPlainTextEdit>(again.editor(1), "pteSQLCode")->toPlainText(), QStringLiteral("SELECT 1 + 1"));
    EXPECT_FALSE(again.hasUnsavedChanges());

    // The program reads it back too.
    QProcess program;
    program.setWorkingDirectory(files.dir.path());
    program.start(QStringLiteral(DRAVIK_APP_DIR "/dravik-run"),
                  {QStringLiteral("--save"), QStringLiteral("copy.xml"), QStringLiteral("doc.xml")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    QFile copy(files.dir.filePath(QStringLiteral("copy.xml")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    const QByteArray copied = copy.readAll();
    EXPECT_TRUE(copied.contains("table='items_new'")) << copied.toStdString();
    EXPECT_TRUE(copied.contains("SELECT 1 + 1")) << copied.toStdString();
}

TEST(DravikRunEdit, PasswordsInClearAreSavedAsTyped)
{
    Files files;
    {
        Loaded loaded(files.documentPath(), true);
        edit(files, loaded, [](EditWindow* window) {
            typeAtEnd(child<QLineEdit>(window->editor(0), "lePassword"), QStringLiteral("3"));
            QTest::mouseClick(child<QPushButton>(window, "saveButton"), Qt::LeftButton);
            window->close();
        });
    }
    const XMLNode root = XMLNode::parseString(QString::fromUtf8(files.document()));
    EXPECT_EQ(root.getChildNode(0).getAttribute("password"), QStringLiteral("pw3"));
}

// Closing with unsaved changes asks; Cancel keeps the window, Discard closes
// it without writing, Save writes first.
TEST(DravikRunEdit, ClosingWithUnsavedChangesAsks)
{
    Files files;
    {
        Loaded loaded(files.documentPath());
        edit(files, loaded, [](EditWindow* window) {
            typeAtEnd(child<QLineEdit>(window->editor(0), "leTable"), QStringLiteral("_x"));
            QString asked;
            whenModal<QMessageBox>([&asked](QMessageBox* box) {
                asked = box->text();
                QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
            });
            window->close();
            EXPECT_TRUE(asked.contains(QStringLiteral("unsaved changes"))) << asked.toStdString();
            EXPECT_TRUE(window->isVisible());
            whenModal<QMessageBox>([](QMessageBox* box) {
                QTest::mouseClick(box->button(QMessageBox::Discard), Qt::LeftButton);
            });
            window->close();
            EXPECT_FALSE(window->isVisible());
        });
    }
    EXPECT_EQ(files.document(), QByteArray(kDocument));
    {
        Loaded loaded(files.documentPath());
        edit(files, loaded, [](EditWindow* window) {
            // A key column list does not notify by itself, and still counts.
            MainUI::presetColumnSelection(QStringList{QStringLiteral("id")});
            QTest::mouseClick(child<QPushButton>(window->editor(0), "pbColumnsToUpdate"), Qt::LeftButton);
            whenModal<QMessageBox>([](QMessageBox* box) {
                QTest::mouseClick(box->button(QMessageBox::Save), Qt::LeftButton);
            });
            window->close();
            EXPECT_FALSE(window->isVisible());
        });
    }
    Loaded reloaded(files.documentPath());
    EXPECT_EQ(reloaded.writer()->updateCols, QStringList{QStringLiteral("id")});
}

// Each action's column choices list what the action before it hands on.
TEST(DravikRunEdit, ColumnChoicesFollowThePreviousAction)
{
    Files files;
    Loaded loaded(files.documentPath());
    edit(files, loaded, [&loaded](EditWindow* window) {
        const QStringList header = {"id", "name", "flag"};
        EXPECT_EQ(loaded.actions[0]->knownInputColumns(0), header);
        EXPECT_EQ(loaded.actions[1]->knownInputColumns(0), header + QStringList{"Postgre_Status_1"});
        // A new status name reaches the next action's choices.
        QWidget* writer = window->editor(0);
        child<QTabWidget>(writer, "tabWidget")->setCurrentIndex(1);
        QApplication::processEvents();
        typeAtEnd(child<QLineEdit>(writer, "leStatusColName"), QStringLiteral("b"));
        EXPECT_EQ(loaded.actions[1]->knownInputColumns(0), header + QStringList{"Postgre_Status_1b"});
        // Grouped transactions hand on no status column.
        clickMark(child<QRadioButton>(writer, "rbTransaction"));
        window->tabs()->setCurrentIndex(1);
        EXPECT_EQ(loaded.actions[1]->knownInputColumns(0), header);
        // A query's result is not known before it runs.
        EXPECT_EQ(loaded.actions[2]->knownInputColumns(0), QStringList());
        whenModal<QMessageBox>([](QMessageBox* box) {
            QTest::mouseClick(box->button(QMessageBox::Discard), Qt::LeftButton);
        });
        window->close();
    });
}

TEST(DravikRunEdit, WithoutInputTheFirstActionKnowsNoColumns)
{
    Files files;
    Loaded loaded(files.documentPath());
    edit(
        files, loaded,
        [&loaded](EditWindow* window) {
            EXPECT_EQ(loaded.actions[0]->knownInputColumns(0), QStringList());
            EXPECT_EQ(loaded.actions[1]->knownInputColumns(0), QStringList{"Postgre_Status_1"});
            window->close();
        },
        false);
}

TEST(DravikRunEdit, SaveThatCannotWriteSaysSoAndKeepsTheChanges)
{
    Files files;
    Loaded loaded(files.documentPath());
    edit(files, loaded, [&files](EditWindow* window) {
        typeAtEnd(child<QLineEdit>(window->editor(0), "leTable"), QStringLiteral("_y"));
        // The document's folder goes away.
        QFile::remove(files.documentPath());
        QFile::remove(files.inputPath());
        ASSERT_TRUE(QDir(files.dir.path()).removeRecursively());
        QString warned;
        whenModal<QMessageBox>([&warned](QMessageBox* box) {
            warned = box->text();
            box->accept();
        });
        QTest::mouseClick(child<QPushButton>(window, "saveButton"), Qt::LeftButton);
        EXPECT_TRUE(warned.startsWith(QStringLiteral("The document was not saved:"))) << warned.toStdString();
        EXPECT_EQ(child<QLabel>(window, "stateLabel")->text(), QStringLiteral("Not saved"));
        EXPECT_TRUE(window->hasUnsavedChanges());
        whenModal<QMessageBox>([](QMessageBox* box) {
            QTest::mouseClick(box->button(QMessageBox::Discard), Qt::LeftButton);
        });
        window->close();
    });
}

TEST(DravikRunEdit, ADocumentWithoutActionsSaysSoAndSavesItsRoot)
{
    Files files;
    Files::write(files.documentPath(), "<document fileVersion='4.11' owner='me'/>\n");
    Loaded loaded(files.documentPath());
    const int status = edit(files, loaded, [](EditWindow* window) {
        ASSERT_EQ(window->tabs()->count(), 1);
        auto* label = qobject_cast<QLabel*>(window->tabs()->widget(0));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QStringLiteral("The document holds no actions."));
        EXPECT_FALSE(window->hasUnsavedChanges());
        window->tabs()->setFocus();
        QTest::mouseClick(child<QPushButton>(window, "saveButton"), Qt::LeftButton);
        EXPECT_TRUE(child<QLabel>(window, "stateLabel")->text().startsWith(QStringLiteral("Saved to")));
        window->close();
    });
    EXPECT_EQ(status, 0);
    const XMLNode root = XMLNode::parseString(QString::fromUtf8(files.document()));
    EXPECT_EQ(root.getAttribute("owner"), QStringLiteral("me"));
}
