// The "upsertClickHouse" writer's editor as a user sees and drives it: what
// it shows, what each change stores and which notification follows.
#include "support/editor_probe.h"

#include "clickhouse/writer/clickhouse_writer.h"
#include "clickhouse/editor/interface_action_insert_clickhouse.h"

#include "host/editor_support.h"
#include "host/global_parameters.h"
#include "support/action_documents.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <functional>
#include <memory>

using namespace editorprobe;

namespace {

// Starting settings of nearly all the tests here. Both "write all" switches are 0, so the column
// list and the test column and value are in use, and retry is 8 where an empty element gives 5.
// The tests build on these values: typed text is added to what is already there, so login "ann"
// plus "e" must be stored as "anne". Changing a value here means changing the expectations that
// repeat it.
const char* kConfigured =
    "<upsertClickHouse url='http://ch.example:8123/' login='ann' password='secret' ep='0' table='items' "
    "writeAllColumns='0' writeAllRows='0' testCol='flag' testValue='Y' statusName='st' bufferSize='20' "
    "retry='8' authenMode='1' curlParam='--proxy x' allowStrangeChars='1' runSQLClose='1' "
    "SQLClose='OPTIMIZE TABLE items'><updateCols><s>id</s><s>name</s></updateCols></upsertClickHouse>";

// Builds the action from an XML text and opens its editor on it. The tests reach widgets by object
// name through get(), and compare them with the fields of action, which the editor writes to
// directly.
struct Editor : EditorUnderTest<ClickHouseWriter, Interface_ActionInsertClickHouse> {
    explicit Editor(const char* document = kConfigured) : EditorUnderTest(document) {}
};

} // namespace

TEST(ClickHouseWriterEditor, ShowsEverySettingWithoutChangingIt)
{
    // Created before the editor, so that a notification sent while the editor fills its widgets is
    // counted too.
    Notifications sent;
    Editor e;
    EXPECT_EQ(e.widget->windowTitle(), QStringLiteral("Interface_ActionInsertClickHouse"));
    EXPECT_EQ(e.widget->size(), QSize(765, 370));
    EXPECT_EQ(e.get<QTabWidget>("tabWidget")->currentIndex(), 0);
    EXPECT_EQ(e.get<QLineEdit>("leHost")->text(), QStringLiteral("http://ch.example:8123/"));
    EXPECT_EQ(e.get<QLineEdit>("leLogin")->text(), QStringLiteral("ann"));
    EXPECT_EQ(e.get<QLineEdit>("lePassword")->text(), QStringLiteral("secret"));
    EXPECT_EQ(e.get<QLineEdit>("lePassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(e.get<QLineEdit>("leTable")->text(), QStringLiteral("items"));
    EXPECT_TRUE(e.get<QRadioButton>("rbInsertUD")->isChecked());
    // The expected text comes from the same shortening function with the limit of 50, so the test
    // does not depend on how a list is joined or cut.
    EXPECT_EQ(e.get<QPushButton>("pbColumnsToUpdate")->text(), stringFromStringList(e.action.updateCols, 50));
    EXPECT_EQ(e.get<QSpinBox>("spBufferRowSize")->value(), 20);
    EXPECT_EQ(e.get<QComboBox>("cmbAuthenticate")->currentIndex(), 1);
    EXPECT_EQ(e.get<QLineEdit>("leOptional")->text(), QStringLiteral("--proxy x"));
    EXPECT_EQ(e.get<QSpinBox>("sbNRetry")->value(), 8);
    EXPECT_EQ(e.get<QLineEdit>("leStatusColName")->text(), QStringLiteral("st"));
    // The error choice is visible but disabled, which is why the table of changes further down has
    // no entry for it.
    EXPECT_FALSE(e.get<QComboBox>("cmbError")->isEnabled());
    EXPECT_TRUE(e.get<QRadioButton>("rbWriteSelectedRows")->isChecked());
    EXPECT_EQ(e.get<QPushButton>("pbTestVar")->text(), QStringLiteral("flag"));
    EXPECT_EQ(e.get<QLineEdit>("leEqualValue")->text(), QStringLiteral("Y"));
    EXPECT_TRUE(e.get<QCheckBox>("cbAllowStrangeChars")->isChecked());
    EXPECT_TRUE(e.get<QCheckBox>("cbRunSQL")->isChecked());
    EXPECT_EQ(e.get<QPlainTextEdit>("pteSQLClose")->toPlainText(), QStringLiteral("OPTIMIZE TABLE items"));
    // Neither count can be negative, so a sum of 0 means that no notification of either kind was
    // sent.
    EXPECT_EQ(sent.modified() + sent.properties(), 0);
    // The action is given the address of these parameters, so they are declared before it and
    // outlive it.
    GlobalParameters parameters;
    parameters.passwordsInClear = true;
    ClickHouseWriter untouched(parseDocument(QString::fromUtf8(kConfigured)), &parameters);
    // The reference action is read from the same text but never gets an editor. A setting that the
    // editor altered while merely showing it would make the two saved texts differ.
    EXPECT_EQ(savedText(e.action), savedText(untouched));

    // An element without attributes shows the defaults: all columns, all rows and 5 for the retry
    // count.
    Editor plain("<upsertClickHouse/>");
    EXPECT_TRUE(plain.get<QRadioButton>("rbInsertAll")->isChecked());
    EXPECT_TRUE(plain.get<QRadioButton>("rbWriteAllRows")->isChecked());
    EXPECT_EQ(plain.get<QSpinBox>("sbNRetry")->value(), 5);
}

TEST(ClickHouseWriterEditor, ItemsAndRangesOfTheForm)
{
    Editor e;
    auto* error = e.get<QComboBox>("cmbError");
    ASSERT_EQ(error->count(), 2);
    EXPECT_EQ(error->itemText(0), QStringLiteral("always abort"));
    EXPECT_EQ(error->itemText(1), QStringLiteral("only abort on critical error"));
    EXPECT_EQ(e.get<QComboBox>("cmbAuthenticate")->count(), 2);
    EXPECT_EQ(e.get<QSpinBox>("spBufferRowSize")->minimum(), 1);
    // Batches of up to 200000 MB, as the run accepts.
    EXPECT_EQ(e.get<QSpinBox>("spBufferRowSize")->maximum(), 200000);
    EXPECT_GE(e.get<QSpinBox>("spBufferRowSize")->minimumWidth(), 100);
    EXPECT_EQ(e.get<QSpinBox>("sbNRetry")->maximum(), 99);
    for (const char* area : {"scrollArea", "scrollArea_2"})
        EXPECT_EQ(e.get<QScrollArea>(area)->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff) << area;
    EXPECT_EQ(e.get<QPlainTextEdit>("pteSQLClose")->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    for (const char* button : {"pbColumnsToUpdate", "pbTestVar"}) {
        EXPECT_EQ(e.get<QPushButton>(button)->styleSheet(), QStringLiteral("QPushButton  { background-color: #FFFFFF; }"));
        EXPECT_FALSE(e.get<QPushButton>(button)->isFlat());
    }
    auto* tabs = e.get<QTabWidget>("tabWidget");
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Close Session"));
}

TEST(ClickHouseWriterEditor, EachChangeStoresItsFieldAndNotifies)
{
    // A row holds a name for failure messages, the user's action, a check of the stored field and
    // the notification expected. Status column name, curl parameters and retry count report a
    // change of properties, while the update columns report nothing at all. A new setting of the
    // form needs a row here.
    const ChangeCase<Editor, ClickHouseWriter> cases[] = {
        {"url", [](Editor& e) { type(e.get<QLineEdit>("leHost"), "x"); },
         [](const ClickHouseWriter& a) { return a.url == QLatin1String("http://ch.example:8123/x"); }, Notified::Modified},
        {"login", [](Editor& e) { type(e.get<QLineEdit>("leLogin"), "e"); },
         [](const ClickHouseWriter& a) { return a.login == QLatin1String("anne"); }, Notified::Modified},
        {"password", [](Editor& e) { type(e.get<QLineEdit>("lePassword"), "!"); },
         [](const ClickHouseWriter& a) { return a.password == QLatin1String("secret!"); }, Notified::Modified},
        {"table", [](Editor& e) { type(e.get<QLineEdit>("leTable"), "2"); },
         [](const ClickHouseWriter& a) { return a.table == QLatin1String("items2"); }, Notified::Modified},
        {"insertAll", [](Editor& e) { click(e.get<QRadioButton>("rbInsertAll")); },
         [](const ClickHouseWriter& a) { return a.writeAllColumns; }, Notified::Modified},
        {"insertSome", [](Editor& e) { click(e.get<QRadioButton>("rbInsertUD")); },
         [](const ClickHouseWriter& a) { return !a.writeAllColumns; }, Notified::Modified},
        {"updateCols", [](Editor& e) {
             // The answer to the column choice has to be in place before the click, because the
             // click asks for it at once and the check follows directly.
             MainUI::presetColumnSelection(QStringList{QStringLiteral("c")});
             click(e.get<QPushButton>("pbColumnsToUpdate"));
         },
         [](const ClickHouseWriter& a) { return a.updateCols == QStringList{QStringLiteral("c")}; }, Notified::Nothing},
        {"writeAllRows", [](Editor& e) { click(e.get<QRadioButton>("rbWriteAllRows")); },
         [](const ClickHouseWriter& a) { return a.writeAllRows; }, Notified::Modified},
        {"testCol", [](Editor& e) {
             // This choice works like the one for the update columns, but a changed test column
             // does count as a modification.
             MainUI::presetColumnSelection(QStringList{QStringLiteral("kind")});
             click(e.get<QPushButton>("pbTestVar"));
         },
         [](const ClickHouseWriter& a) { return a.testCol == QLatin1String("kind"); }, Notified::Modified},
        {"testValue", [](Editor& e) { type(e.get<QLineEdit>("leEqualValue"), "N"); },
         [](const ClickHouseWriter& a) { return a.testValue == QLatin1String("YN"); }, Notified::Modified},
        {"statusName", [](Editor& e) { type(e.get<QLineEdit>("leStatusColName"), "2"); },
         [](const ClickHouseWriter& a) { return a.statusName == QLatin1String("st2"); }, Notified::Properties},
        {"bufferSize", [](Editor& e) { e.get<QSpinBox>("spBufferRowSize")->setValue(30); },
         [](const ClickHouseWriter& a) { return a.bufferSize == 30; }, Notified::Modified},
        {"authenMode", [](Editor& e) { e.get<QComboBox>("cmbAuthenticate")->setCurrentIndex(0); },
         [](const ClickHouseWriter& a) { return a.authenMode == 0; }, Notified::Modified},
        {"strangeChars", [](Editor& e) { click(e.get<QCheckBox>("cbAllowStrangeChars")); },
         [](const ClickHouseWriter& a) { return !a.allowStrangeChars; }, Notified::Modified},
        {"curlParam", [](Editor& e) { type(e.get<QLineEdit>("leOptional"), "y"); },
         [](const ClickHouseWriter& a) { return a.curlParam == QLatin1String("--proxy xy"); }, Notified::Properties},
        {"retry", [](Editor& e) { e.get<QSpinBox>("sbNRetry")->setValue(0); },
         [](const ClickHouseWriter& a) { return a.retry == 0; }, Notified::Properties},
        {"runSQLClose", [](Editor& e) { click(e.get<QCheckBox>("cbRunSQL")); },
         [](const ClickHouseWriter& a) { return !a.runSQLClose; }, Notified::Modified},
    };
    expectEachChangeStoresAndNotifies(cases);
}

// Unlike the line edits, which store as the user types, the closing statement reaches the action
// only when its editor loses the focus. The test follows the stored text and the notifications
// through typing, leaving, and coming back without an edit.
TEST(ClickHouseWriterEditor, ClosingStatementIsStoredWhenItsEditorLosesTheFocus)
{
    Editor e;
    auto* closing = e.get<QPlainTextEdit>("pteSQLClose");
    Notifications sent;
    type(closing, " FINAL");
    // Nine characters have been typed, yet the action still holds the old statement and nothing
    // was reported.
    EXPECT_EQ(e.action.SQLClose, QStringLiteral("OPTIMIZE TABLE items"));
    EXPECT_EQ(sent.modified(), 0);
    // The focus is moved by code and not by a click. A click would also toggle the check box, and
    // its own notification would spoil the count of 1.
    e.get<QCheckBox>("cbRunSQL")->setFocus();
    EXPECT_EQ(e.action.SQLClose, QStringLiteral("OPTIMIZE TABLE items FINAL"));
    EXPECT_EQ(sent.modified(), 1);
    EXPECT_EQ(sent.properties(), 0);
    // A second visit without typing must not report again. The count stays at 1, so losing the
    // focus is no change by itself; only a text that differs is.
    closing->setFocus();
    e.get<QCheckBox>("cbRunSQL")->setFocus();
    EXPECT_EQ(sent.modified(), 1);
}

TEST(ClickHouseWriterEditor, ColumnChoicesCancelledChangeNothingAndAListIsNoChangeByItself)
{
    Editor e;
    auto* columns = e.get<QPushButton>("pbColumnsToUpdate");
    auto* test = e.get<QPushButton>("pbTestVar");
    const QString shown = columns->text();
    Notifications sent;
    // An empty list plays the part of a cancelled choice. It must not be taken as "no columns",
    // which would wipe the stored list. The answer is preset anew for the second button.
    MainUI::presetColumnSelection(QStringList());
    click(columns);
    MainUI::presetColumnSelection(QStringList());
    click(test);
    EXPECT_EQ(e.action.updateCols, (QStringList{QStringLiteral("id"), QStringLiteral("name")}));
    EXPECT_EQ(e.action.testCol, QStringLiteral("flag"));
    EXPECT_EQ(columns->text(), shown);
    EXPECT_EQ(test->text(), QStringLiteral("flag"));
    EXPECT_EQ(sent.modified() + sent.properties(), 0);
    // This is the request made by the last click, the one on the test column button: a choice that
    // is not in list form, starting from the current column "flag" and made for this very action.
    const MainUI::ColumnSelection asked = MainUI::lastColumnSelection();
    EXPECT_FALSE(asked.listForm);
    EXPECT_EQ(asked.current, QStringList{QStringLiteral("flag")});
    EXPECT_EQ(asked.pin, 0);
    EXPECT_EQ(asked.action, &e.action);

    // The three names have 25, 19 and 17 characters, 61 together even without separators, so the
    // button text must be shortened to stay within 50 while the action keeps the full names.
    const QStringList many = {QStringLiteral("a_rather_long_column_name"), QStringLiteral("another_long_column"),
                              QStringLiteral("third_column_name")};
    MainUI::presetColumnSelection(many);
    click(columns);
    EXPECT_EQ(e.action.updateCols, many);
    EXPECT_EQ(columns->text(), stringFromStringList(many, 50));
    EXPECT_LE(columns->text().size(), 50);
    // The list has really changed this time, and still nothing is reported.
    EXPECT_EQ(sent.modified() + sent.properties(), 0);
}

// Committing copies the displayed values into the action without waiting for a focus change. With
// nothing edited it has to stay silent.
TEST(ClickHouseWriterEditor, CommittingStoresWhatTheWidgetsShow)
{
    Editor e;
    Notifications sent;
    e.widget->commitDisplayedProperties();
    EXPECT_EQ(sent.modified() + sent.properties(), 0);
    // A closing statement typed and saved straight away is not lost.
    type(e.get<QPlainTextEdit>("pteSQLClose"), ";");
    // The statement editor has not lost the focus here, so the semicolon can only have been stored
    // by the commit itself.
    e.widget->commitDisplayedProperties();
    EXPECT_EQ(e.action.SQLClose, QStringLiteral("OPTIMIZE TABLE items;"));
}

TEST(ClickHouseWriterEditor, Pictures)
{
    Editor e;
    // Only writes images of the editor; nothing is compared, so a changed look does not fail this
    // test.
    writeScreenshots(e.widget.get(), QStringLiteral("Interface_ActionInsertClickHouse"));
}

// Closing the editor while the closing statement has the focus: its focus
// loss on the way out does not reach the editor being destroyed.
TEST(ClickHouseWriterEditor, DestroyedWhileTheClosingStatementHasTheFocus)
{
    Editor e;
    type(e.get<QPlainTextEdit>("pteSQLClose"), ";");
    // Counting starts after the typing, so only what the destruction sends is seen.
    Notifications sent;
    // Destroys the widget alone. The action lives on in the fixture object, and a late focus
    // handler would still find something to change and report.
    e.widget.reset();
    EXPECT_EQ(sent.properties() + sent.modified(), 0);
}

TEST(ClickHouseWriterEditor, OpeningAndClosingUntouchedChangesNothing)
{
    // Some values do not fit the form: 200000 is above the buffer size limit of 511, 0 is below
    // its minimum of 1, and authentication mode 9 has no entry among the two. A spin box pulls
    // such a number into its range, and writing that back would change the document without any
    // user action.
    for (const char* document : {"<upsertClickHouse/>", kConfigured, "<upsertClickHouse bufferSize='200000' retry='0'/>",
                                 "<upsertClickHouse bufferSize='0' authenMode='9'/>"})
        expectUntouchedEditorKeepsDocument<ClickHouseWriter, Interface_ActionInsertClickHouse>(document);
}
