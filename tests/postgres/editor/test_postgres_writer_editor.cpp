// The "upsertPostgre" writer's editor as a user sees and drives it: what it
// shows, what each change stores, the notifications, and how operation,
// block size, grouping and status column hang together.
#include "support/editor_probe.h"

#include "postgres/editor/interface_action_upsert_postgre.h"
#include "postgres/writer/postgres_writer.h"

#include "host/editor_support.h"
#include "host/global_parameters.h"
#include "support/action_documents.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <functional>
#include <memory>

using namespace editorprobe;

namespace {

// Starting state shared by several tests. commitInterval 500 makes it grouped, so the status
// column is unavailable although statusName 'st' is stored, and both writeAll flags are 0, so the
// selected-rows and selected-columns choices are active. Expected values elsewhere build on these
// attributes: host 'db.example' with a typed "2" must become "db.example2", so a change here has
// to be carried into those tests.
const char* kConfigured =
    "<upsertPostgre version='2.46' rowSetBufferSize='50' commitInterval='500' allowStrangeChars='1' "
    "statusName='st' writeAllRows='0' writeAllColumns='0' testCol='flag' testValue='Y' errorMode='0' "
    "operation='6' host='db.example' port='6543' db='sales' login='ann' password='secret' ep='0' table='items'>"
    "<keyCols><s>id</s></keyCols><updateCols><s>name</s></updateCols></upsertPostgre>";

// Pairs the action parsed from a document with an editor opened on it. Tests change child widgets
// by object name through get() and then read the stored result from action. Without an argument
// the test starts from the grouped kConfigured document.
struct Editor : EditorUnderTest<PostgresWriter, Interface_actionUpsertPostgre> {
    explicit Editor(const char* document = kConfigured) : EditorUnderTest(document) {}
};

} // namespace

TEST(PostgresWriterEditor, ShowsEverySetting)
{
    // Created before the editor, so the zero expected further down also covers whatever is sent
    // while the form loads.
    Notifications sent;
    Editor e;
    // Key columns as the document lists them.
    e.widget.reset();
    // The lists are replaced while no editor exists, so the one created next has to read both
    // names from the action; an editor already open would have been filled from the one-name
    // lists.
    e.action.keyCols = QStringList{QStringLiteral("id"), QStringLiteral("region")};
    e.action.updateCols = QStringList{QStringLiteral("name"), QStringLiteral("price")};
    // With a null parent no other widget deletes the editor, so widget is its only owner. The
    // static_cast is unchecked and relies on createEditor returning exactly this class.
    e.widget.reset(static_cast<Interface_actionUpsertPostgre*>(e.action.createEditor(nullptr)));
    e.widget->show();
    EXPECT_EQ(e.widget->windowTitle(), QStringLiteral("Interface_actionUpsertPostgre"));
    EXPECT_EQ(e.widget->size(), QSize(788, 493));
    EXPECT_EQ(e.get<QTabWidget>("tabWidget")->currentIndex(), 0);
    EXPECT_EQ(e.get<QLineEdit>("leHost")->text(), QStringLiteral("db.example"));
    EXPECT_EQ(e.get<QLineEdit>("lePort")->text(), QStringLiteral("6543"));
    EXPECT_EQ(e.get<QLineEdit>("leDBName")->text(), QStringLiteral("sales"));
    EXPECT_EQ(e.get<QLineEdit>("leLogin")->text(), QStringLiteral("ann"));
    EXPECT_EQ(e.get<QLineEdit>("lePassword")->text(), QStringLiteral("secret"));
    EXPECT_EQ(e.get<QLineEdit>("lePassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(e.get<QLineEdit>("leTable")->text(), QStringLiteral("items"));
    // The combo box index is the stored operation number itself, with no translation between them.
    EXPECT_EQ(e.get<QComboBox>("cmbMode")->currentIndex(), 6);
    EXPECT_EQ(e.get<QSpinBox>("spBufferRowSize")->value(), 50);
    // The expected caption comes from the same helper with the same argument 50, so this checks
    // which list is shown without pinning how the list is written out.
    EXPECT_EQ(e.get<QPushButton>("pbPrimaryKeys")->text(), stringFromStringList(e.action.keyCols, 50));
    EXPECT_EQ(e.get<QPushButton>("pbColumnsToUpdate")->text(), stringFromStringList(e.action.updateCols, 50));
    EXPECT_TRUE(e.get<QRadioButton>("rbInsertUD")->isChecked());
    EXPECT_TRUE(e.get<QCheckBox>("cbAllowStrangeChars")->isChecked());
    EXPECT_TRUE(e.get<QRadioButton>("rbWriteSelectedRows")->isChecked());
    EXPECT_EQ(e.get<QPushButton>("pbTestVar")->text(), QStringLiteral("flag"));
    EXPECT_EQ(e.get<QLineEdit>("leEqualValue")->text(), QStringLiteral("Y"));
    EXPECT_TRUE(e.get<QRadioButton>("rbTransaction")->isChecked());
    EXPECT_TRUE(e.get<QSpinBox>("spCommitSize")->isEnabled());
    EXPECT_EQ(e.get<QSpinBox>("spCommitSize")->value(), 500);
    // Minimum and step follow the block size (rowSetBufferSize 50), not the stored group size of
    // 500.
    EXPECT_EQ(e.get<QSpinBox>("spCommitSize")->minimum(), 50);
    EXPECT_EQ(e.get<QSpinBox>("spCommitSize")->singleStep(), 50);
    EXPECT_EQ(e.get<QComboBox>("cmbError")->currentIndex(), 0);
    // Grouped transactions have no status column.
    EXPECT_FALSE(e.get<QLineEdit>("leStatusColName")->isEnabled());
    EXPECT_FALSE(e.get<QLabel>("labelStatus")->isEnabled());
    EXPECT_EQ(e.get<QLineEdit>("leStatusColName")->text(), QStringLiteral("No status available"));
    // The placeholder lives in the line edit only. The stored name has to survive it, or saving a
    // grouped document would replace 'st' with the placeholder text.
    EXPECT_EQ(e.action.statusName, QStringLiteral("st"));
    EXPECT_EQ(e.get<QLabel>("labelBulk")->text(), QStringLiteral("BULK operations: Upsert"));
    EXPECT_EQ(sent.modified() + sent.properties(), 0);
    GlobalParameters parameters;
    // The document carries its password as plain text, so the reference action is parsed with this
    // flag set.
    parameters.passwordsInClear = true;
    PostgresWriter untouched(parseDocument(QString::fromUtf8(kConfigured)), &parameters);
    // The reference gets the same two lists by hand, so any remaining difference in the saved text
    // would come from opening the editor.
    untouched.keyCols = e.action.keyCols;
    untouched.updateCols = e.action.updateCols;
    EXPECT_EQ(savedText(e.action), savedText(untouched));

    // With no commitInterval, writeAllRows or writeAllColumns in the document, the defaults must
    // come out as auto-commit, all rows and all columns. Auto-commit is also what makes the status
    // name visible and editable.
    Editor autoCommit("<upsertPostgre statusName='st'/>");
    EXPECT_TRUE(autoCommit.get<QRadioButton>("rbAutoCommit")->isChecked());
    EXPECT_FALSE(autoCommit.get<QSpinBox>("spCommitSize")->isEnabled());
    EXPECT_TRUE(autoCommit.get<QLineEdit>("leStatusColName")->isEnabled());
    EXPECT_EQ(autoCommit.get<QLineEdit>("leStatusColName")->text(), QStringLiteral("st"));
    EXPECT_TRUE(autoCommit.get<QRadioButton>("rbInsertAll")->isChecked());
    EXPECT_TRUE(autoCommit.get<QRadioButton>("rbWriteAllRows")->isChecked());
}

TEST(PostgresWriterEditor, ItemsOfTheForm)
{
    Editor e;
    auto* mode = e.get<QComboBox>("cmbMode");
    // The order is part of the stored format, because the index is saved as the operation. Moving
    // or inserting an entry would give existing documents another meaning: index 6 has to stay the
    // binary upsert that kConfigured asks for.
    const QStringList expected = {"Insert (CSV Copy)", "Insert (Binary Copy)", "Insert (SQL - Binary)",
                                  "Insert (SQL - Text)", "Update (SQL - Binary)", "Update (SQL - Text)",
                                  "Upsert (Insert else Update) (SQL - Binary)", "Upsert (Insert else Update) (SQL - Text)",
                                  "Delete (SQL - Binary)", "Delete (SQL - Text)"};
    // Asserted rather than expected, so a combo box of another length ends the test before the
    // loop compares items that do not exist.
    ASSERT_EQ(mode->count(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(mode->itemText(i), expected[i]);
    auto* error = e.get<QComboBox>("cmbError");
    ASSERT_EQ(error->count(), 2);
    EXPECT_EQ(error->itemText(0), QStringLiteral("always abort"));
    EXPECT_EQ(error->itemText(1), QStringLiteral("only abort on critical error"));
    EXPECT_EQ(e.get<QSpinBox>("spBufferRowSize")->maximum(), 200000);
    EXPECT_EQ(e.get<QSpinBox>("spCommitSize")->maximum(), 999999999);
    EXPECT_GE(e.get<QSpinBox>("spBufferRowSize")->minimumWidth(), 100);
    for (const char* button : {"pbPrimaryKeys", "pbColumnsToUpdate", "pbTestVar"}) {
        EXPECT_EQ(e.get<QPushButton>(button)->styleSheet(), QStringLiteral("QPushButton  { background-color: #FFFFFF; }"));
        EXPECT_FALSE(e.get<QPushButton>(button)->isFlat());
    }
}

TEST(PostgresWriterEditor, EachChangeStoresItsFieldAndNotifies)
{
    // Each entry holds a name, a change made through the widgets, a check on the action and the
    // notification expected. The expected values assume that every case begins with kConfigured
    // and that typing appends: port "6543" with "1" gives "65431", login "ann" with "e" gives
    // "anne".
    const ChangeCase<Editor, PostgresWriter> cases[] = {
        {"host", [](Editor& e) { type(e.get<QLineEdit>("leHost"), "2"); },
         [](const PostgresWriter& a) { return a.host == QLatin1String("db.example2"); }, Notified::Modified},
        {"port", [](Editor& e) { type(e.get<QLineEdit>("lePort"), "1"); },
         [](const PostgresWriter& a) { return a.port == QLatin1String("65431"); }, Notified::Modified},
        {"db", [](Editor& e) { type(e.get<QLineEdit>("leDBName"), "x"); },
         [](const PostgresWriter& a) { return a.db == QLatin1String("salesx"); }, Notified::Modified},
        {"login", [](Editor& e) { type(e.get<QLineEdit>("leLogin"), "e"); },
         [](const PostgresWriter& a) { return a.login == QLatin1String("anne"); }, Notified::Modified},
        {"password", [](Editor& e) { type(e.get<QLineEdit>("lePassword"), "!"); },
         [](const PostgresWriter& a) { return a.password == QLatin1String("secret!"); }, Notified::Modified},
        {"table", [](Editor& e) { type(e.get<QLineEdit>("leTable"), "2"); },
         [](const PostgresWriter& a) { return a.table == QLatin1String("items2"); }, Notified::Modified},
        {"operation", [](Editor& e) { e.get<QComboBox>("cmbMode")->setCurrentIndex(8); },
         [](const PostgresWriter& a) { return a.operation == 8; }, Notified::Modified},
        {"keyCols", [](Editor& e) {
             // The preset is the answer the column selection will give, so it has to be in place
             // before the click that asks for it. Key columns are stored without any notification,
             // unlike the test column further down.
             MainUI::presetColumnSelection(QStringList{QStringLiteral("a"), QStringLiteral("b")});
             click(e.get<QPushButton>("pbPrimaryKeys"));
         },
         [](const PostgresWriter& a) { return a.keyCols == QStringList{QStringLiteral("a"), QStringLiteral("b")}; }, Notified::Nothing},
        {"insertAll", [](Editor& e) { click(e.get<QRadioButton>("rbInsertAll")); },
         [](const PostgresWriter& a) { return a.writeAllColumns; }, Notified::Modified},
        {"updateCols", [](Editor& e) {
             // The answer differs from the stored 'name', so the check can only pass if the list
             // was really replaced. As with the key columns, no notification is expected.
             MainUI::presetColumnSelection(QStringList{QStringLiteral("c")});
             click(e.get<QPushButton>("pbColumnsToUpdate"));
         },
         [](const PostgresWriter& a) { return a.updateCols == QStringList{QStringLiteral("c")}; }, Notified::Nothing},
        {"errorMode", [](Editor& e) { e.get<QComboBox>("cmbError")->setCurrentIndex(1); },
         [](const PostgresWriter& a) { return a.errorMode == 1; }, Notified::Modified},
        {"writeAllRows", [](Editor& e) { click(e.get<QRadioButton>("rbWriteAllRows")); },
         [](const PostgresWriter& a) { return a.writeAllRows; }, Notified::Modified},
        {"testCol", [](Editor& e) {
             // This button takes a single column, stored as a plain string, and here a new choice
             // does count as a modification.
             MainUI::presetColumnSelection(QStringList{QStringLiteral("kind")});
             click(e.get<QPushButton>("pbTestVar"));
         },
         [](const PostgresWriter& a) { return a.testCol == QLatin1String("kind"); }, Notified::Modified},
        {"testValue", [](Editor& e) { type(e.get<QLineEdit>("leEqualValue"), "N"); },
         [](const PostgresWriter& a) { return a.testValue == QLatin1String("YN"); }, Notified::Modified},
        {"bufferSize", [](Editor& e) { e.get<QSpinBox>("spBufferRowSize")->setValue(60); },
         [](const PostgresWriter& a) { return a.rowSetBufferSize == 60; }, Notified::Modified},
        {"autoCommit", [](Editor& e) { click(e.get<QRadioButton>("rbAutoCommit")); },
         [](const PostgresWriter& a) { return a.commitInterval == 0; }, Notified::Modified},
        {"commitSize", [](Editor& e) { e.get<QSpinBox>("spCommitSize")->setValue(800); },
         [](const PostgresWriter& a) { return a.commitInterval == 800; }, Notified::Modified},
        {"strangeChars", [](Editor& e) { click(e.get<QCheckBox>("cbAllowStrangeChars")); },
         [](const PostgresWriter& a) { return !a.allowStrangeChars; }, Notified::Modified},
    };
    expectEachChangeStoresAndNotifies(cases);
}

TEST(PostgresWriterEditor, StatusNameAndSelectedRowsAndGroupingFromAutoCommit)
{
    // Leaving out commitInterval gives auto-commit, so the status field is enabled, and leaving
    // out statusName gives the default name that the typed "X" is appended to.
    Editor e("<upsertPostgre writeAllRows='0' writeAllColumns='0'/>");
    Notifications sent;
    type(e.get<QLineEdit>("leStatusColName"), "X");
    EXPECT_EQ(e.action.statusName, QStringLiteral("Postgre_Status_1X"));
    // A status name edit is announced as a change of properties and not as a modification; one
    // typed character gives exactly one notification.
    EXPECT_EQ(sent.properties(), 1);
    EXPECT_EQ(sent.modified(), 0);
    sent.reset();
    click(e.get<QRadioButton>("rbWriteSelectedRows")); // already checked: still stored and told
    click(e.get<QRadioButton>("rbInsertUD"));
    EXPECT_FALSE(e.action.writeAllRows);
    EXPECT_FALSE(e.action.writeAllColumns);
    // Both flags were already 0, so neither click changes a value or a checked state, yet each one
    // counts. The editor therefore has to react to the click itself: a handler tied to the checked
    // state changing would stay silent here.
    EXPECT_EQ(sent.modified(), 2);
    // Grouping after auto-commit restores the last group size: 1000 at first.
    sent.reset();
    click(e.get<QRadioButton>("rbTransaction"));
    EXPECT_EQ(e.action.commitInterval, 1000);
    EXPECT_EQ(e.get<QSpinBox>("spCommitSize")->value(), 1000);
    EXPECT_TRUE(e.get<QSpinBox>("spCommitSize")->isEnabled());
    EXPECT_EQ(sent.modified(), 1);
    // Switching to grouping replaces the text of the status field with the placeholder. That must
    // not pass for an edit by the user, which would send a properties notification and store the
    // placeholder as the name.
    EXPECT_EQ(sent.properties(), 0);
    // No status column while grouping; it comes back with auto-commit.
    EXPECT_FALSE(e.get<QLineEdit>("leStatusColName")->isEnabled());
    EXPECT_EQ(e.get<QLineEdit>("leStatusColName")->text(), QStringLiteral("No status available"));
    // Auto-commit overwrites commitInterval with 0, so the 700 has to be remembered apart from it.
    // The last click in this test then brings back 700 and not the initial 1000.
    e.get<QSpinBox>("spCommitSize")->setValue(700);
    click(e.get<QRadioButton>("rbAutoCommit"));
    EXPECT_EQ(e.action.commitInterval, 0);
    EXPECT_FALSE(e.get<QSpinBox>("spCommitSize")->isEnabled());
    EXPECT_TRUE(e.get<QLineEdit>("leStatusColName")->isEnabled());
    EXPECT_EQ(e.get<QLineEdit>("leStatusColName")->text(), QStringLiteral("Postgre_Status_1X"));
    EXPECT_EQ(e.action.statusName, QStringLiteral("Postgre_Status_1X"));
    click(e.get<QRadioButton>("rbTransaction"));
    EXPECT_EQ(e.action.commitInterval, 700);
}

TEST(PostgresWriterEditor, RaisingTheBlockSizeRaisesTheGroupSize)
{
    // The group size starts above the block size, 300 against 100, so that the next change can
    // push the block past it.
    Editor e("<upsertPostgre commitInterval='300' rowSetBufferSize='100'/>");
    auto* block = e.get<QSpinBox>("spBufferRowSize");
    auto* group = e.get<QSpinBox>("spCommitSize");
    Notifications sent;
    // A group may not be smaller than a block. With the block at 400 the old 300 falls below the
    // new minimum and is lifted to 400. Both fields are stored, but the user made one change, so
    // only one notification may go out.
    block->setValue(400);
    EXPECT_EQ(e.action.rowSetBufferSize, 400);
    EXPECT_EQ(group->value(), 400);
    EXPECT_EQ(group->minimum(), 400);
    EXPECT_EQ(group->singleStep(), 400);
    EXPECT_EQ(e.action.commitInterval, 400);
    EXPECT_EQ(sent.modified(), 1);
    // Back to auto-commit and grouping again: the raised size is the one kept.
    click(e.get<QRadioButton>("rbAutoCommit"));
    click(e.get<QRadioButton>("rbTransaction"));
    EXPECT_EQ(e.action.commitInterval, 400);
    // A smaller block leaves the group size.
    block->setValue(10);
    // Lowering the block only relaxes the limit: 400 is still above the new minimum of 10, so
    // nothing forces the group size to move.
    EXPECT_EQ(group->value(), 400);
    EXPECT_EQ(group->minimum(), 10);
}

TEST(PostgresWriterEditor, TextOperationsRunWithAutoCommitOnly)
{
    // A document that groups a text operation shows it as stored, without a
    // way to change the group size; only choosing the operation ends it.
    Notifications sent;
    Editor e("<upsertPostgre operation='5' commitInterval='200'/>");
    EXPECT_EQ(e.action.commitInterval, 200);
    EXPECT_TRUE(e.get<QRadioButton>("rbTransaction")->isChecked());
    EXPECT_FALSE(e.get<QRadioButton>("rbTransaction")->isEnabled());
    // Loading locks the controls but leaves the 200 alone. Turning it into auto-commit at this
    // point would alter a document that was merely opened, which
    // OpeningAndClosingUntouchedChangesNothing forbids for a grouped text operation.
    EXPECT_FALSE(e.get<QSpinBox>("spCommitSize")->isEnabled());
    EXPECT_EQ(e.get<QSpinBox>("spCommitSize")->value(), 200);
    EXPECT_EQ(sent.modified() + sent.properties(), 0);

    // Operation 4 is a binary update, where grouping is allowed; index 7 is a text upsert. Picking
    // it is a deliberate change by the user, so here the stored group size does drop to 0.
    Editor g("<upsertPostgre operation='4' commitInterval='200'/>");
    auto* mode = g.get<QComboBox>("cmbMode");
    mode->setCurrentIndex(7);
    EXPECT_EQ(g.action.commitInterval, 0);
    EXPECT_TRUE(g.get<QRadioButton>("rbAutoCommit")->isChecked());
    EXPECT_FALSE(g.get<QRadioButton>("rbTransaction")->isEnabled());
    // The group size cannot switch grouping on behind auto-commit.
    EXPECT_FALSE(g.get<QSpinBox>("spCommitSize")->isEnabled());
    EXPECT_TRUE(g.get<QLineEdit>("leStatusColName")->isEnabled());
    // Returning to a binary operation only makes grouping available again. It does not restore the
    // 200: auto-commit stays selected and commitInterval stays 0 until the user clicks the other
    // button.
    mode->setCurrentIndex(6);
    EXPECT_TRUE(g.get<QRadioButton>("rbTransaction")->isEnabled());
    EXPECT_TRUE(g.get<QRadioButton>("rbAutoCommit")->isChecked());
    EXPECT_EQ(g.action.commitInterval, 0);
}

TEST(PostgresWriterEditor, OperationFamiliesShowTheirTextsAndColumns)
{
    // What the form shows for a kind of operation: the three texts, whether the key column widgets
    // are visible, and whether the group box with the columns to write is visible.
    struct Family {
        int operation;
        const char* bulk;
        const char* autoCommit;
        const char* transaction;
        bool keys;
        bool columns;
    };
    // One operation stands for each kind; by the order of the combo box these are 0 to 3 insert, 4
    // and 5 update, 6 and 7 upsert, 8 and 9 delete. An insert needs no keys to find rows, and a
    // delete has no columns to write.
    const Family families[] = {
        {1, "BULK operations: Insert", "Use auto-commit (i.e. one \"insert\" = one commit)",
         "Group N \"Insert's\" inside one transaction. N=?", false, true},
        {4, "BULK operations: Update", "Use auto-commit (i.e. one \"update\" = one commit)",
         "Group N \"Update's\" inside one transaction. N=?", true, true},
        {7, "BULK operations: Upsert", "Use auto-commit (i.e. one \"upsert\" = one commit)",
         "Group N \"Upsert's\" inside one transaction. N=?", true, true},
        {9, "BULK operations: Delete", "Use auto-commit (i.e. one \"delete\" = one commit)",
         "Group N \"Delete's\" inside one transaction. N=?", true, false},
    };
    Editor e("<upsertPostgre/>");
    // All kinds run through the same editor, so each step must also undo the previous one: the
    // keys hidden for insert have to return for update, and the columns are hidden again for
    // delete.
    for (const Family& f : families) {
        SCOPED_TRACE(f.operation);
        e.get<QComboBox>("cmbMode")->setCurrentIndex(f.operation);
        showTabOf(e.get<QLabel>("labelBulk"));
        EXPECT_EQ(e.get<QLabel>("labelBulk")->text(), QString::fromUtf8(f.bulk));
        EXPECT_EQ(e.get<QRadioButton>("rbAutoCommit")->text(), QString::fromUtf8(f.autoCommit));
        EXPECT_EQ(e.get<QRadioButton>("rbTransaction")->text(), QString::fromUtf8(f.transaction));
        // isVisible() is false for every widget on a tab page that is not in front, whatever the
        // editor has set. Without this step the true cases would fail and the false ones would
        // pass for the wrong reason.
        showTabOf(e.get<QLabel>("lblPK"));
        EXPECT_EQ(e.get<QLabel>("lblPK")->isVisible(), f.keys);
        EXPECT_EQ(e.get<QPushButton>("pbPrimaryKeys")->isVisible(), f.keys);
        EXPECT_EQ(e.get<QGroupBox>("gbInsert")->isVisible(), f.columns);
    }
    // An operation the editor does not know keeps the form's own texts.
    Editor unknown("<upsertPostgre operation='12'/>");
    EXPECT_EQ(unknown.get<QRadioButton>("rbAutoCommit")->text(),
              QStringLiteral("Use auto-commit (i.e. 1 operation =  1 commit)"));
    EXPECT_EQ(unknown.get<QRadioButton>("rbTransaction")->text(),
              QStringLiteral("Group X operations inside one transaction. X=?"));
    // The combo box has entries for 0 to 9 only. The stored 12 has to be kept, not replaced by an
    // index the box can show.
    EXPECT_EQ(unknown.action.operation, 12);
}

TEST(PostgresWriterEditor, CommittingStoresWhatTheWidgetsShow)
{
    Editor e("<upsertPostgre commitInterval='0'/>");
    Notifications sent;
    // The widgets show exactly what is stored, so writing them back changes nothing and must not
    // be announced.
    e.widget->commitDisplayedProperties();
    EXPECT_EQ(sent.modified() + sent.properties(), 0);

    // Grouped: the group size shown is stored, the status placeholder never.
    Editor g("<upsertPostgre commitInterval='300' statusName='st'/>");
    // At this moment the status field holds "No status available", so committing cannot simply
    // copy every widget's text into the action.
    g.widget->commitDisplayedProperties();
    EXPECT_EQ(g.action.commitInterval, 300);
    EXPECT_EQ(g.action.statusName, QStringLiteral("st"));
}

TEST(PostgresWriterEditor, ConfirmingAColumnListIsNoChangeByItselfAndCancellingKeepsIt)
{
    Editor e;
    const QString shown = e.get<QPushButton>("pbColumnsToUpdate")->text();
    Notifications sent;
    // An empty answer means that nothing was chosen, not that the list should be emptied: the
    // stored 'name' and the caption of the button both stay.
    MainUI::presetColumnSelection(QStringList());
    click(e.get<QPushButton>("pbColumnsToUpdate"));
    EXPECT_EQ(e.action.updateCols, QStringList{QStringLiteral("name")});
    EXPECT_EQ(e.get<QPushButton>("pbColumnsToUpdate")->text(), shown);
    // Looks at what the editor asked for: a selection in list form, starting from the stored
    // columns, on behalf of this very action. The action is compared by address, so a copy would
    // not do.
    const MainUI::ColumnSelection asked = MainUI::lastColumnSelection();
    EXPECT_TRUE(asked.listForm);
    EXPECT_EQ(asked.current, QStringList{QStringLiteral("name")});
    EXPECT_EQ(asked.action, &e.action);
    // The single-column button follows the same rule, so an empty answer leaves 'flag' in place.
    MainUI::presetColumnSelection(QStringList());
    click(e.get<QPushButton>("pbTestVar"));
    EXPECT_EQ(e.action.testCol, QStringLiteral("flag"));
    EXPECT_EQ(sent.modified() + sent.properties(), 0);
}

TEST(PostgresWriterEditor, Pictures)
{
    Editor e;
    writeScreenshots(e.widget.get(), QStringLiteral("Interface_actionUpsertPostgre"));
    // The second picture shows the other half of the form's states: a text insert under
    // auto-commit, where the status name is available.
    Editor insert("<upsertPostgre operation='3' statusName='Postgre_Status_1'/>");
    writeScreenshots(insert.widget.get(), QStringLiteral("Interface_actionUpsertPostgre_insert_text"));
}

TEST(PostgresWriterEditor, OpeningAndClosingUntouchedChangesNothing)
{
    // The documents include settings that the widgets would not produce themselves: a group of 500
    // below a block of 1000, a grouped text operation, and error mode 4 where the combo box has
    // two entries. Opening must neither clamp nor correct such values in the action.
    for (const char* document :
         {"<upsertPostgre/>", kConfigured, "<upsertPostgre operation='2' commitInterval='500' rowSetBufferSize='1000'/>",
          "<upsertPostgre operation='3' commitInterval='100'/>", "<upsertPostgre commitInterval='1'/>",
          "<upsertPostgre rowSetBufferSize='0' errorMode='4' operation='12'/>"})
        expectUntouchedEditorKeepsDocument<PostgresWriter, Interface_actionUpsertPostgre>(document);
}

// What the editor shows for stored settings is what it shows after the
// clicks that made them: every operation, with a group size aimed below, at
// and above the block size.
TEST(PostgresWriterEditor, LoadingShowsWhatClickingShowed)
{
    // Block sizes set around the group size of 250 that is entered below.
    struct Sizes {
        const char* name;
        int block;
    } const sizes[] = {{"group below the block", 500}, {"group at the block", 250}, {"group above the block", 100}};
    for (int operation = 0; operation <= 9; ++operation) {
        for (const Sizes& size : sizes) {
            SCOPED_TRACE(std::to_string(operation) + ", " + size.name);
            // A fresh editor for each of the 30 combinations, because remembered group sizes and
            // earlier choices would otherwise leak from one into the next.
            Editor clicked("<upsertPostgre/>");
            clicked.get<QComboBox>("cmbMode")->setCurrentIndex(operation);
            // With operations such as 5 and 7 this button is disabled, so the form remains on
            // auto-commit and the group size below is skipped.
            click(clicked.get<QRadioButton>("rbTransaction"));
            // A user reaches only what is enabled.
            if (clicked.get<QSpinBox>("spCommitSize")->isEnabled())
                clicked.get<QSpinBox>("spCommitSize")->setValue(250);
            // The block size comes last because it moves the minimum of the group size and can
            // lift its value, as 300 becomes 400 under a block of 400. The loaded editor must show
            // the outcome of that order, not the number first entered.
            clicked.get<QSpinBox>("spBufferRowSize")->setValue(size.block);
            expectLoadedAsClicked(clicked);
        }
    }
}

TEST(PostgresWriterEditor, HidingAWidgetMovesNothing)
{
    Editor e("<upsertPostgre operation='4'/>");
    auto* mode = e.get<QComboBox>("cmbMode");
    showTabOf(mode);
    // Starting from an update, which shows keys and columns, 0 hides the keys, 9 brings them back
    // and hides the columns, and 4 shows both again. Each kind of hiding and showing is thus
    // checked for shifting its neighbours.
    for (int operation : {0, 9, 4}) {
        SCOPED_TRACE(operation);
        expectNothingMoves(e.widget.get(), [&] { mode->setCurrentIndex(operation); });
    }
}
