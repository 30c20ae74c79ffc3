// The writers' column choices in dravik-run's editing window, driven as a
// user drives them: the dialog offers the columns the window knows, keeps
// names written by hand, takes names typed in, and OK without a change
// changes nothing.
#include "edit_window_driver.h"

#include "support/editor_probe.h"

#include "host/update_class_widget.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTextStream>

using namespace editdriver;

namespace {

QString savedElement(Opened& window, int index)
{
    window.parameters.passwordsInClear = true;
    QString text;
    QTextStream out(&text);
    window->documentActions().at(index)->save(out, QString());
    out.flush();
    return text;
}

// A list of columns has check marks; one column is selected.
bool isList(QListWidget* list)
{
    return list->selectionMode() == QAbstractItemView::NoSelection;
}

struct Shown {
    QStringList entries;
    QStringList checked;
    QString origin;
};

Shown shownBy(QDialog* dialog)
{
    Shown shown;
    auto* list = child<QListWidget>(dialog, QStringLiteral("lwColumns"));
    for (int i = 0; list && i < list->count(); ++i) {
        shown.entries << list->item(i)->text();
        const bool on = isList(list) ? list->item(i)->checkState() == Qt::Checked : list->item(i)->isSelected();
        if (on)
            shown.checked << list->item(i)->text();
    }
    if (auto* label = child<QLabel>(dialog, QStringLiteral("lblColumnsOrigin")))
        shown.origin = label->text();
    return shown;
}

// Clicks the editor's button and, in the dialog that opens, what act does;
// returns what the dialog showed before.
Shown choose(QWidget* editor, const QString& buttonName, std::function<void(QDialog*)> act)
{
    auto* button = child<QPushButton>(editor, buttonName);
    if (!button)
        return Shown();
    // The button's tab in front, as a user sees it.
    editorprobe::showTabOf(button);
    EXPECT_TRUE(button->isEnabled()) << buttonName.toStdString();
    Shown shown;
    bool opened = false;
    whenModal<QDialog>([&](QDialog* dialog) {
        opened = true;
        shown = shownBy(dialog);
        act(dialog);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(opened) << buttonName.toStdString();
    return shown;
}

void pressOk(QDialog* dialog)
{
    QTest::mouseClick(child<QDialogButtonBox>(dialog, QStringLiteral("buttons"))->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
}

void pressCancel(QDialog* dialog)
{
    QTest::mouseClick(child<QDialogButtonBox>(dialog, QStringLiteral("buttons"))->button(QDialogButtonBox::Cancel),
                      Qt::LeftButton);
}

void typeName(QDialog* dialog, const QString& text)
{
    auto* edit = child<QLineEdit>(dialog, QStringLiteral("leColumnName"));
    edit->setFocus();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

void check(QDialog* dialog, const QString& name)
{
    auto* list = child<QListWidget>(dialog, QStringLiteral("lwColumns"));
    const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    const QRect box = list->visualItemRect(found.first());
    // The check mark at the entry's left, or the entry itself for one column.
    const QPoint at = isList(list) ? QPoint(box.left() + 10, box.center().y()) : box.center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

struct Case {
    const char* name;
    const char* element;   // the writer, with the names written by hand
    const char* button;    // the choice's button
    const char* handWritten; // as the saved element holds them
    QStringList kept;      // the dialog's entries checked when it opens
};

const char kInput[] = "id,name,flag\n1,a,Y\n";

const Case kCases[] = {
    {"upsertPostgre keys", "<upsertPostgre operation='1' table='t'><keyCols><s>k1</s><s>id</s></keyCols></upsertPostgre>",
     "pbPrimaryKeys", "<keyCols><s>k1</s><s>id</s></keyCols>", {"k1", "id"}},
    {"upsertPostgre some columns",
     "<upsertPostgre writeAllColumns='0' table='t'><updateCols><s>c9</s></updateCols></upsertPostgre>",
     "pbColumnsToUpdate", "<updateCols><s>c9</s></updateCols>", {"c9"}},
    {"upsertPostgre row test", "<upsertPostgre writeAllRows='0' testCol='ghost' table='t'/>", "pbTestVar",
     "testCol='ghost'", {"ghost"}},
    {"upsertOCI keys", "<upsertOCI operation='1' table='t'><keyCols><s>KEY_A</s></keyCols></upsertOCI>", "pbPrimaryKeys",
     "<keyCols><s>KEY_A</s></keyCols>", {"KEY_A"}},
    {"upsertOCI some columns",
     "<upsertOCI writeAllColumns='0' table='t'><updateCols><s>name</s><s>X</s></updateCols></upsertOCI>",
     "pbColumnsToUpdate", "<updateCols><s>name</s><s>X</s></updateCols>", {"name", "X"}},
    {"upsertClickHouse columns",
     "<upsertClickHouse writeAllColumns='0' table='t'><updateCols><s>b</s><s>a</s></updateCols></upsertClickHouse>",
     "pbColumnsToUpdate", "<updateCols><s>b</s><s>a</s></updateCols>", {"b", "a"}},
    {"upsertClickHouse row test", "<upsertClickHouse writeAllRows='0' testCol='flag' table='t'/>", "pbTestVar",
     "testCol='flag'", {"flag"}},
};

struct Files {
    explicit Files(const char* element)
    {
        write(document(), QByteArray("<document fileVersion='4.11'>\n") + element + "\n</document>\n");
        write(input(), kInput);
    }
    QString document() const { return dir.filePath(QStringLiteral("doc.xml")); }
    QString input() const { return dir.filePath(QStringLiteral("in.csv")); }
    QTemporaryDir dir;
};

} // namespace

// OK on the dialog as it opens keeps what was written by hand, known to the
// window or not, in its order; Cancel keeps it too.
TEST(DravikRunEditColumns, OkWithoutAChangeKeepsTheNamesWrittenByHand)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Files files(c.element);
        Opened window(files.document(), files.input());
        QWidget* editor = window->editor(0);
        ASSERT_NE(editor, nullptr);
        const QString before = savedElement(window, 0);
        ASSERT_TRUE(before.contains(QLatin1String(c.handWritten))) << before.toStdString();
        const QString buttonText = child<QPushButton>(editor, QLatin1String(c.button))->text();

        const Shown shown = choose(editor, QLatin1String(c.button), pressOk);
        QStringList checked = shown.checked;
        QStringList kept = c.kept;
        checked.sort();
        kept.sort();
        EXPECT_EQ(checked, kept);
        // The input's columns are offered, and the names written by hand.
        for (const char* name : {"id", "name", "flag"})
            EXPECT_TRUE(shown.entries.contains(QLatin1String(name))) << name;
        for (const QString& name : c.kept)
            EXPECT_TRUE(shown.entries.contains(name)) << name.toStdString();
        EXPECT_TRUE(shown.origin.contains(QLatin1String("in.csv"))) << shown.origin.toStdString();
        EXPECT_EQ(savedElement(window, 0), before);
        EXPECT_EQ(child<QPushButton>(editor, QLatin1String(c.button))->text(), buttonText);
        EXPECT_FALSE(window->hasUnsavedChanges());

        choose(editor, QLatin1String(c.button), pressCancel);
        EXPECT_EQ(savedElement(window, 0), before);
        EXPECT_FALSE(window->hasUnsavedChanges());
        window.window->hide();
    }
}

// Names the window does not know are typed in; a list adds them after the
// ones kept, one column replaces the choice.
TEST(DravikRunEditColumns, NamesTypedInAreChosen)
{
    {
        Files files("<upsertPostgre operation='1' table='t'><keyCols><s>k1</s></keyCols></upsertPostgre>");
        Opened window(files.document(), files.input());
        choose(window->editor(0), QStringLiteral("pbPrimaryKeys"), [](QDialog* dialog) {
            typeName(dialog, QStringLiteral("region, shop_id"));
            // Return adds the names and leaves the dialog open.
            EXPECT_TRUE(dialog->isVisible());
            check(dialog, QStringLiteral("name"));
            pressOk(dialog);
        });
        const QString saved = savedElement(window, 0);
        EXPECT_TRUE(saved.contains(QLatin1String("<keyCols><s>k1</s><s>region</s><s>shop_id</s><s>name</s></keyCols>")))
            << saved.toStdString();
        EXPECT_EQ(child<QPushButton>(window->editor(0), QStringLiteral("pbPrimaryKeys"))->text(),
                  QStringLiteral("k1, region, shop_id, name"));
        EXPECT_TRUE(window->hasUnsavedChanges());
        // Unchecking every name is a change the user made: the list empties.
        choose(window->editor(0), QStringLiteral("pbPrimaryKeys"), [](QDialog* dialog) {
            for (const char* name : {"k1", "region", "shop_id", "name"})
                check(dialog, QLatin1String(name));
            pressOk(dialog);
        });
        EXPECT_TRUE(savedElement(window, 0).contains(QLatin1String("<keyCols></keyCols>")));
        window.window->hide();
    }
    {
        // Without an input nothing is known: the dialog says so, and a name
        // typed (and not yet added) counts when OK is pressed.
        Files files("<upsertClickHouse writeAllRows='0' table='t'/>");
        Opened window(files.document());
        const Shown shown = choose(window->editor(0), QStringLiteral("pbTestVar"), [](QDialog* dialog) {
            auto* edit = child<QLineEdit>(dialog, QStringLiteral("leColumnName"));
            edit->setFocus();
            QTest::keyClicks(edit, QStringLiteral("flag"));
            pressOk(dialog);
        });
        EXPECT_TRUE(shown.entries.isEmpty());
        EXPECT_TRUE(shown.origin.contains(QLatin1String("Type the names"))) << shown.origin.toStdString();
        EXPECT_TRUE(savedElement(window, 0).contains(QLatin1String("testCol='flag'")));
        EXPECT_EQ(child<QPushButton>(window->editor(0), QStringLiteral("pbTestVar"))->text(), QStringLiteral("flag"));
        window.window->hide();
    }
}
