// The "upsertOCI" writer's editor as a user sees and drives it: what it shows,
// what each change stores, the notifications, and how operation, SQL mode and
// block size hang together.
#include "support/editor_probe.h"

#include "oracle/editor/interface_action_upsert_oracle.h"
#include "oracle/writer/oracle_writer.h"

#include "host/editor_support.h"
#include "host/global_parameters.h"
#include "support/action_documents.h"
#include "widgets/components_plan.h"
#include "oracle/oci_client_probe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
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

// Sets nearly all settings away from the defaults of an empty element, which are insert, all
// columns, all rows and automatic SQL. Later tests count from these values: 50 rows become 500
// when a 0 is typed, and operation 1 means update is already chosen.
const char* kConfigured =
    "<upsertOCI version='3.01' connString='db:1521/orcl' user='scott' password='tiger' rowBuffer='50' "
    "operation='1' table='ITEMS' writeAllColumns='0' writeAllRows='0' testCol='flag' testValue='Y' "
    "statusName='st' errorMode='1' autoSQL='0' dateFormat='DD.MM.YYYY' dateTimeFormat='DD.MM.YYYY HH24:MI' "
    "timeFormat='HH24:MI' minimumBind='64' allowStrangeChars='1'>"
    "<keyCols><s>id</s></keyCols><updateCols><s>name</s><s>price</s></updateCols>"
    "<timeCols><s>at</s></timeCols><SQL>UPDATE ITEMS SET name=:name</SQL></upsertOCI>";

// Pairs the writer with its editor widget; action gives the stored fields and get the controls by
// object name. A test that needs other settings passes its own document.
struct Editor : EditorUnderTest<OracleWriter, Interface_ActionUpsertOracle> {
    explicit Editor(const char* document = kConfigured) : EditorUnderTest(document) {}
};

// Sheets of the two buttons that follow the operation, grey when disabled and white when enabled.
// They are compared as exact strings, and the other buttons checked below have a sheet with two
// spaces before the brace.
const QString grey = QStringLiteral("QPushButton { background-color: #DDDDDD; }");
const QString white = QStringLiteral("QPushButton { background-color: #FFFFFF; }");

} // namespace

TEST(OracleWriterEditor, ShowsEverySetting)
{
    // Counts from before the form is filled, so the two zero checks near the end of this test
    // include loading.
    Notifications sent;
    Editor e;
    EXPECT_EQ(e.widget->objectName(), QStringLiteral("Interface_ActionUpsertOracle"));
    EXPECT_EQ(e.widget->windowTitle(), QStringLiteral("Interface_ActionUpsertOracle"));
    EXPECT_EQ(e.widget->size(), QSize(598, 306));
    EXPECT_EQ(e.get<QTabWidget>("tabWidget")->currentIndex(), 0);
    EXPECT_EQ(e.get<QLineEdit>("leConnString")->text(), QStringLiteral("db:1521/orcl"));
    EXPECT_EQ(e.get<QLineEdit>("leUser")->text(), QStringLiteral("scott"));
    EXPECT_EQ(e.get<QLineEdit>("lePassword")->text(), QStringLiteral("tiger"));
    EXPECT_EQ(e.get<QLineEdit>("lePassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(e.get<QLineEdit>("leTable")->text(), QStringLiteral("ITEMS"));
    // operation='1' maps to the update button, and writeAllColumns='0' to the choice of some
    // columns.
    EXPECT_TRUE(e.get<QRadioButton>("rbUpdate")->isChecked());
    EXPECT_EQ(e.get<QPushButton>("pbPrimaryKeys")->text(), QStringLiteral("id"));
    EXPECT_TRUE(e.get<QRadioButton>("rbInsertUD")->isChecked());
    // A button shows its list through the same shortening helper, with 50 as the limit, so the
    // expectation does not depend on how entries are joined.
    EXPECT_EQ(e.get<QPushButton>("pbColumnsToUpdate")->text(),
              stringFromStringList(QStringList{QStringLiteral("name"), QStringLiteral("price")}, 50));
    EXPECT_EQ(e.get<QLineEdit>("leDateFormat")->text(), QStringLiteral("DD.MM.YYYY"));
    EXPECT_EQ(e.get<QLineEdit>("leTimeStampFormat")->text(), QStringLiteral("DD.MM.YYYY HH24:MI"));
    EXPECT_EQ(e.get<QPushButton>("pbTimeColumns")->text(), QStringLiteral("at"));
    EXPECT_EQ(e.get<QLineEdit>("leTimeFormat")->text(), QStringLiteral("HH24:MI"));
    // The wording follows the client probe of the machine the test runs on, hence the computed
    // expectation.
    EXPECT_EQ(e.get<QLabel>("labelDownload")->text(), oracleInvitationText(ociClientUsable));
    EXPECT_EQ(e.get<QSpinBox>("spBufferRowSize")->value(), 50);
    EXPECT_EQ(e.get<QLabel>("labelBulk")->text(), QStringLiteral("BULK operations: Update"));
    EXPECT_FALSE(e.get<QGroupBox>("groupBoxCommit")->isVisible());
    EXPECT_TRUE(e.get<QCheckBox>("cbAllowStrangeChars")->isChecked());
    EXPECT_EQ(e.get<QLineEdit>("leStatusColName")->text(), QStringLiteral("st"));
    EXPECT_EQ(e.get<QComboBox>("cmbError")->currentIndex(), 1);
    EXPECT_TRUE(e.get<QRadioButton>("rbWriteSelectedRows")->isChecked());
    EXPECT_EQ(e.get<QPushButton>("pbTestVar")->text(), QStringLiteral("flag"));
    EXPECT_EQ(e.get<QLineEdit>("leEqualValue")->text(), QStringLiteral("Y"));
    EXPECT_EQ(e.get<QSpinBox>("sbMinimumBind")->value(), 64);
    EXPECT_EQ(e.get<QComboBox>("cmbSQLMode")->currentIndex(), 1);
    EXPECT_EQ(e.get<QPlainTextEdit>("pteSQL")->toPlainText(), QStringLiteral("UPDATE ITEMS SET name=:name"));
    // get finds the widget by its base class, so the class name is what proves that the form uses
    // the derived editor.
    EXPECT_STREQ(e.get<QPlainTextEdit>("pteSQL")->metaObject()->className(), "KPlainTextEdit");
    // Visibility depends on the tab in front. Without this step the manual SQL text could be
    // reported as hidden although the editor shows it.
    showTabOf(e.get<QPlainTextEdit>("pteSQL"));
    EXPECT_TRUE(e.get<QPlainTextEdit>("pteSQL")->isVisible());
    // Manual SQL rules out the choice of all columns, so its button is disabled from loading on.
    EXPECT_FALSE(e.get<QRadioButton>("rbInsertAll")->isEnabled());
    EXPECT_EQ(sent.modified(), 0);
    EXPECT_EQ(sent.properties(), 0);
    GlobalParameters parameters;
    parameters.passwordsInClear = true;
    // The reference is a writer from the same document without an editor. If loading the form had
    // altered a field, the two saved texts would differ.
    OracleWriter untouched(parseDocument(QString::fromUtf8(kConfigured)), &parameters);
    EXPECT_EQ(savedText(e.action), savedText(untouched));
}

TEST(OracleWriterEditor, ItemsRangesAndTextsOfTheForm)
{
    // An element without attributes, so the checks at the end of this test show the defaults.
    Editor e("<upsertOCI/>");
    auto* tabs = e.get<QTabWidget>("tabWidget");
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Standard Parameters"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Advanced Parameters"));
    // Both tabs hold their content in a scroll area; it must be frameless and must not offer a
    // horizontal bar.
    for (int i = 0; i < 2; ++i) {
        auto* area = tabs->widget(i)->findChild<QScrollArea*>();
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->frameShape(), QFrame::NoFrame);
        EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
    const std::pair<const char*, const char*> groups[] = {
        {"groupBox", "Connection"}, {"gbInsert", "Columns to insert/update"},
        {"groupBox_2", "Columns with Date/Time/TimeStamp"}, {"groupBoxCommit", "Transactions-Related Options"},
        {"groupBox_5", "Column Names"}, {"groupBox_3", "Error Management"}, {"groupBox_4", "Row Selection"},
        {"groupBox_7", "Custom Bindings (Use only if you know what you are doing)"},
        {"groupBox_6", "Custom SQL Expression (Use only if you know what you are doing)"}};
    // The tables pair an object name with its text, and the name is added to the message so that a
    // failure in the loop can be placed.
    for (const auto& g : groups)
        EXPECT_EQ(e.get<QGroupBox>(g.first)->title(), QString::fromUtf8(g.second)) << g.first;
    const std::pair<const char*, const char*> labels[] = {
        {"label", "Table Name"}, {"label_2", "Operation:"}, {"lblPK", "Primary Key(s):"},
        {"labelBulk2", "Rows in one go."}, {"labelStatus", "Status Column Name:"}, {"label_4", "In case of Error:"},
        {"lblEqualTo", "is equal to:"}, {"label_9", "Minimum size for one cell of type String:"},
        {"label_10", "bytes"}, {"label_8", "SQL command generation:"}};
    for (const auto& l : labels)
        EXPECT_EQ(e.get<QLabel>(l.first)->text(), QString::fromUtf8(l.second)) << l.first;
    const std::pair<const char*, const char*> buttons[] = {
        {"rbInsert", "insert"}, {"rbUpdate", "update"}, {"rbDelete", "delete"}, {"rbInsertAll", "All the columns"},
        {"rbInsertUD", "Some columns:"}, {"rbWriteAllRows", "Process all rows"},
        {"rbWriteSelectedRows", "Process only the rows where"},
        {"cbAllowStrangeChars",
         "Allow \"strange\" characters in Column's Names\n(Do not change unless you know what you are doing)"}};
    // QAbstractButton is the common base of radio buttons and check boxes, so one table serves
    // both kinds.
    for (const auto& b : buttons)
        EXPECT_EQ(e.get<QAbstractButton>(b.first)->text(), QString::fromUtf8(b.second)) << b.first;
    auto* error = e.get<QComboBox>("cmbError");
    ASSERT_EQ(error->count(), 2);
    EXPECT_EQ(error->itemText(0), QStringLiteral("always abort"));
    EXPECT_EQ(error->itemText(1), QStringLiteral("only abort on critical error"));
    auto* sqlMode = e.get<QComboBox>("cmbSQLMode");
    ASSERT_EQ(sqlMode->count(), 2);
    EXPECT_EQ(sqlMode->itemText(0), QStringLiteral("automatic"));
    EXPECT_EQ(sqlMode->itemText(1), QStringLiteral("manual (defined here below)"));
    auto* bulk = e.get<QSpinBox>("spBufferRowSize");
    // These limits matter to the loading test further down: a document may hold 300000 rows, which
    // the box cannot show, and must keep them.
    EXPECT_EQ(bulk->minimum(), 1);
    EXPECT_EQ(bulk->maximum(), 200000);
    EXPECT_GE(bulk->minimumWidth(), 100);
    EXPECT_EQ(e.get<QSpinBox>("spCommitSize")->maximum(), 999999999);
    EXPECT_EQ(e.get<QSpinBox>("sbMinimumBind")->minimum(), 0);
    EXPECT_EQ(e.get<QSpinBox>("sbMinimumBind")->maximum(), 99999);
    EXPECT_TRUE(e.get<QRadioButton>("rbAutoCommit")->isChecked());
    EXPECT_FALSE(e.get<QPushButton>("pbPrimaryKeys")->isFlat());
    // These two buttons do not follow the operation, so they keep this sheet, which differs from
    // the white constant above by one space.
    for (const char* b : {"pbTimeColumns", "pbTestVar"})
        EXPECT_EQ(e.get<QPushButton>(b)->styleSheet(), QStringLiteral("QPushButton  { background-color: #FFFFFF; }")) << b;
    // Defaults: insert of all columns and rows, automatic SQL.
    EXPECT_TRUE(e.get<QRadioButton>("rbInsert")->isChecked());
    EXPECT_TRUE(e.get<QRadioButton>("rbInsertAll")->isChecked());
    EXPECT_TRUE(e.get<QRadioButton>("rbWriteAllRows")->isChecked());
    // isHidden asks for the widget's own state, so the answer does not depend on which tab is in
    // front, as isVisible would.
    EXPECT_TRUE(e.get<QPlainTextEdit>("pteSQL")->isHidden());
}

// Each handler stores its field and sends the one notification it names.
TEST(OracleWriterEditor, EachChangeStoresItsFieldAndNotifies)
{
    // The order matters. Manual SQL disables the button for all columns, and the configured
    // document starts with manual SQL, so the mode must be automatic before the click can work.
    const auto automaticSqlOfAllColumns = [](Editor& e) {
        e.get<QComboBox>("cmbSQLMode")->setCurrentIndex(0);
        click(e.get<QRadioButton>("rbInsertAll"));
    };
    // A row gives a name, the change, a check on the stored field and the notification expected.
    // The kinds are not uniform: connection texts, statusName and autoSQL announce Properties,
    // table and formats announce Modified, while operations and column lists announce nothing. The
    // update row clicks delete first, because update is already chosen in the configured document
    // and clicking a checked radio button would change nothing.
    const ChangeCase<Editor, OracleWriter> cases[] = {
        {"connString", [](Editor& e) { type(e.get<QLineEdit>("leConnString"), "1"); },
         [](const OracleWriter& a) { return a.connection.connString == QLatin1String("db:1521/orcl1"); }, Notified::Properties},
        {"user", [](Editor& e) { type(e.get<QLineEdit>("leUser"), "2"); },
         [](const OracleWriter& a) { return a.connection.user == QLatin1String("scott2"); }, Notified::Properties},
        {"password", [](Editor& e) { type(e.get<QLineEdit>("lePassword"), "!"); },
         [](const OracleWriter& a) { return a.connection.password == QLatin1String("tiger!"); }, Notified::Properties},
        {"table", [](Editor& e) { type(e.get<QLineEdit>("leTable"), "2"); },
         [](const OracleWriter& a) { return a.table == QLatin1String("ITEMS2"); }, Notified::Modified},
        {"testValue", [](Editor& e) { type(e.get<QLineEdit>("leEqualValue"), "s"); },
         [](const OracleWriter& a) { return a.testValue == QLatin1String("Ys"); }, Notified::Modified},
        {"dateFormat", [](Editor& e) { type(e.get<QLineEdit>("leDateFormat"), "Y"); },
         [](const OracleWriter& a) { return a.dateFormat == QLatin1String("DD.MM.YYYYY"); }, Notified::Modified},
        {"timeFormat", [](Editor& e) { type(e.get<QLineEdit>("leTimeFormat"), "S"); },
         [](const OracleWriter& a) { return a.timeFormat == QLatin1String("HH24:MIS"); }, Notified::Modified},
        {"dateTimeFormat", [](Editor& e) { type(e.get<QLineEdit>("leTimeStampFormat"), "S"); },
         [](const OracleWriter& a) { return a.dateTimeFormat == QLatin1String("DD.MM.YYYY HH24:MIS"); }, Notified::Modified},
        {"statusName", [](Editor& e) { type(e.get<QLineEdit>("leStatusColName"), "2"); },
         [](const OracleWriter& a) { return a.statusName == QLatin1String("st2"); }, Notified::Properties},
        {"delete", [](Editor& e) { click(e.get<QRadioButton>("rbDelete")); },
         [](const OracleWriter& a) { return a.operation == OracleWriter::Delete; }, Notified::Nothing},
        {"update", [](Editor& e) { click(e.get<QRadioButton>("rbDelete")); click(e.get<QRadioButton>("rbUpdate")); },
         [](const OracleWriter& a) { return a.operation == OracleWriter::Update; }, Notified::Nothing},
        {"keyCols", [](Editor& e) {
             // The answer has to be in place before the click that asks for it. The two names must
             // be stored in the order given.
             MainUI::presetColumnSelection(QStringList{QStringLiteral("a"), QStringLiteral("b")});
             click(e.get<QPushButton>("pbPrimaryKeys"));
         },
         [](const OracleWriter& a) { return a.keyCols == QStringList{QStringLiteral("a"), QStringLiteral("b")}; }, Notified::Nothing},
        {"updateCols", [](Editor& e) {
             // The button can be clicked because the operation is an update; a delete would have
             // disabled it.
             MainUI::presetColumnSelection(QStringList{QStringLiteral("c")});
             click(e.get<QPushButton>("pbColumnsToUpdate"));
         },
         [](const OracleWriter& a) { return a.updateCols == QStringList{QStringLiteral("c")}; }, Notified::Nothing},
        {"timeCols", [](Editor& e) {
             // Replaces the configured list as a whole: "at" is gone afterwards and the two new
             // names stand alone.
             MainUI::presetColumnSelection(QStringList{QStringLiteral("t1"), QStringLiteral("t2")});
             click(e.get<QPushButton>("pbTimeColumns"));
         },
         [](const OracleWriter& a) { return a.timeCols == QStringList{QStringLiteral("t1"), QStringLiteral("t2")}; }, Notified::Nothing},
        // Chosen again once the automatic statement holds all columns.
        {"writeAllColumns", automaticSqlOfAllColumns, [](const OracleWriter& a) { return a.writeAllColumns; },
         Notified::Modified, automaticSqlOfAllColumns},
        {"writeAllRows", [](Editor& e) { click(e.get<QRadioButton>("rbWriteAllRows")); },
         [](const OracleWriter& a) { return a.writeAllRows; }, Notified::Modified},
        {"testCol", [](Editor& e) {
             // The answer is a list here as well, but testCol holds one name. Unlike the column
             // lists, this choice announces Modified.
             MainUI::presetColumnSelection(QStringList{QStringLiteral("kind")});
             click(e.get<QPushButton>("pbTestVar"));
         },
         [](const OracleWriter& a) { return a.testCol == QLatin1String("kind"); }, Notified::Modified},
        {"errorMode", [](Editor& e) { e.get<QComboBox>("cmbError")->setCurrentIndex(0); },
         [](const OracleWriter& a) { return a.errorMode == OracleWriter::AlwaysAbort; }, Notified::Modified},
        {"minimumBind", [](Editor& e) { type(e.get<QSpinBox>("sbMinimumBind"), "0"); },
         [](const OracleWriter& a) { return a.minimumBind == 640; }, Notified::Modified},
        {"rowBuffer", [](Editor& e) { type(e.get<QSpinBox>("spBufferRowSize"), "0"); },
         [](const OracleWriter& a) { return a.connection.rowBuffer == 500; }, Notified::Modified},
        {"allowStrangeChars", [](Editor& e) { click(e.get<QCheckBox>("cbAllowStrangeChars")); },
         [](const OracleWriter& a) { return !a.allowStrangeChars; }, Notified::Modified},
        {"autoSQL", [](Editor& e) { e.get<QComboBox>("cmbSQLMode")->setCurrentIndex(0); },
         [](const OracleWriter& a) { return a.autoSQL; }, Notified::Properties},
    };
    // Runs the table; a new setting of the editor needs a row here so that both its field and its
    // notification are covered.
    expectEachChangeStoresAndNotifies(cases);
}

TEST(OracleWriterEditor, ListChoiceAsksWithTheCurrentListAndKeepsACancelledOne)
{
    Editor e;
    auto* keys = e.get<QPushButton>("pbPrimaryKeys");
    // An empty answer stands for a cancelled choice, so the configured key "id" has to survive the
    // click.
    MainUI::presetColumnSelection(QStringList()); // cancelled
    click(keys);
    const MainUI::ColumnSelection asked = MainUI::lastColumnSelection();
    // Unlike the test column or the reader's SQL column, keys are asked for as a list, and the
    // current keys go along so that the choice starts from them.
    EXPECT_TRUE(asked.listForm);
    EXPECT_EQ(asked.current, QStringList{QStringLiteral("id")});
    EXPECT_EQ(asked.pin, 0);
    EXPECT_EQ(asked.action, &e.action);
    EXPECT_EQ(asked.parent, e.widget.get());
    EXPECT_EQ(e.action.keyCols, QStringList{QStringLiteral("id")});
    EXPECT_EQ(keys->text(), QStringLiteral("id"));
    // Twenty names come to 170 characters before any separator, far above the limit of 50 for the
    // button.
    QStringList many;
    for (int i = 0; i < 20; ++i)
        many << QStringLiteral("column_%1").arg(i);
    MainUI::presetColumnSelection(many);
    click(keys);
    // Shortening concerns the button's text alone; the field must hold all twenty names.
    EXPECT_EQ(e.action.keyCols, many);
    EXPECT_EQ(keys->text(), stringFromStringList(many, 50));
    // The comparison above would accept whatever the helper returns, so the limit is checked on
    // its own.
    EXPECT_LE(keys->text().size(), 50);
}

TEST(OracleWriterEditor, OperationDisplay)
{
    // One row describes the whole display of an operation: the stored number, whether keys and
    // columns can be chosen, and the three texts that name it.
    struct Case {
        const char* button;
        int operation;
        bool keys, columns;
        const char* bulk;
        const char* autoCommit;
        const char* transaction;
    };
    // Keys make no sense for an insert, which has no rows to look up, and columns none for a
    // delete; an update needs both. This is why each of the two flags is false in exactly one row.
    const Case cases[] = {
        {"rbInsert", 0, false, true, "BULK operations: Insert", "Use auto-commit (i.e. one \"insert\" = one commit)",
         "Group N \"Insert's\" inside one transaction. N=?"},
        {"rbUpdate", 1, true, true, "BULK operations: Update", "Use auto-commit (i.e. one \"update\" = one commit)",
         "Group N \"Update's\" inside one transaction. N=?"},
        {"rbDelete", 2, true, false, "BULK operations: Delete", "Use auto-commit (i.e. one \"delete\" = one commit)",
         "Group N \"Delete's\" inside one transaction. N=?"},
    };
    // Starts at delete, so the first click, on insert, is a real change; each later row then
    // differs from the one before it.
    Editor e("<upsertOCI operation='2'/>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        click(e.get<QRadioButton>(c.button));
        EXPECT_EQ(e.action.operation, c.operation);
        EXPECT_TRUE(e.get<QRadioButton>(c.button)->isChecked());
        EXPECT_EQ(e.get<QPushButton>("pbPrimaryKeys")->isEnabled(), c.keys);
        // Colour and enabled state are separate properties of the button, so both are checked; a
        // grey button that still reacts would mislead the user.
        EXPECT_EQ(e.get<QPushButton>("pbPrimaryKeys")->styleSheet(), c.keys ? white : grey);
        // QWidget is enough here, since radio buttons and the push button share isEnabled.
        for (const char* w : {"rbInsertAll", "rbInsertUD", "pbColumnsToUpdate"})
            EXPECT_EQ(e.get<QWidget>(w)->isEnabled(), c.columns) << w;
        EXPECT_EQ(e.get<QPushButton>("pbColumnsToUpdate")->styleSheet(), c.columns ? white : grey);
        EXPECT_EQ(e.get<QLabel>("labelBulk")->text(), QString::fromUtf8(c.bulk));
        EXPECT_EQ(e.get<QRadioButton>("rbAutoCommit")->text(), QString::fromUtf8(c.autoCommit));
        EXPECT_EQ(e.get<QRadioButton>("rbTransaction")->text(), QString::fromUtf8(c.transaction));
    }
    // The three buttons exclude each other.
    int checked = 0;
    // Counting after the last click catches a button left checked from an earlier row, which the
    // check inside the loop would not notice.
    for (const Case& c : cases)
        checked += e.get<QRadioButton>(c.button)->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 1);
}

TEST(OracleWriterEditor, AnInsertWithKeysKeepsThemUntilTheUserChoosesInsert)
{
    Notifications sent;
    // Insert together with keys is a state the form would not produce by a click, because choosing
    // insert empties the keys. Loading must keep it as it is.
    Editor e("<upsertOCI operation='0'><keyCols><s>id</s></keyCols></upsertOCI>");
    EXPECT_EQ(e.action.keyCols, QStringList{QStringLiteral("id")});
    EXPECT_EQ(e.get<QPushButton>("pbPrimaryKeys")->text(), QStringLiteral("id"));
    // The key is still displayed but cannot be edited, as for any insert.
    EXPECT_FALSE(e.get<QPushButton>("pbPrimaryKeys")->isEnabled());
    EXPECT_EQ(sent.properties() + sent.modified(), 0);
    EXPECT_TRUE(savedText(e.action).contains(QStringLiteral("<s>id</s>")));
    // Choosing insert empties them; without keys it says nothing.
    Editor update("<upsertOCI operation='1'><keyCols><s>id</s></keyCols></upsertOCI>");
    // The second editor was opened with the counter already running, so it is set back to count
    // just the clicks.
    sent.reset();
    click(update.get<QRadioButton>("rbInsert"));
    EXPECT_TRUE(update.action.keyCols.isEmpty());
    // The notification belongs to the emptied key list; the table of changes expects none for the
    // choice of an operation itself.
    EXPECT_EQ(sent.properties(), 1);
    // Goes back to update and chooses insert again, this time with no keys left. Nothing is
    // emptied, so the count stays at 1.
    click(update.get<QRadioButton>("rbUpdate"));
    click(update.get<QRadioButton>("rbInsert"));
    EXPECT_EQ(sent.properties(), 1);
}

TEST(OracleWriterEditor, ManualSqlSwitchesToSomeColumnsAndBack)
{
    Editor e("<upsertOCI writeAllColumns='1'/>");
    auto* all = e.get<QRadioButton>("rbInsertAll");
    auto* some = e.get<QRadioButton>("rbInsertUD");
    auto* sql = e.get<QPlainTextEdit>("pteSQL");
    ASSERT_TRUE(all->isChecked());
    // Counts from after loading, so the two switches of the SQL mode are the sole source of the
    // numbers below.
    Notifications sent;
    // One choice changes two fields: automatic SQL goes off, and the choice of all columns gives
    // way to some columns because its button is about to be disabled.
    e.get<QComboBox>("cmbSQLMode")->setCurrentIndex(1);
    EXPECT_FALSE(e.action.autoSQL);
    EXPECT_FALSE(e.action.writeAllColumns);
    EXPECT_TRUE(some->isChecked());
    EXPECT_FALSE(all->isEnabled());
    EXPECT_FALSE(sql->isHidden());
    // Just one Properties notification, even though writeAllColumns changed along with the mode.
    EXPECT_EQ(sent.properties(), 1);
    // Going back enables the button for all columns again but does not choose it: writeAllColumns
    // stays false until the user clicks. That is why the table of changes clicks it separately.
    e.get<QComboBox>("cmbSQLMode")->setCurrentIndex(0);
    EXPECT_TRUE(e.action.autoSQL);
    EXPECT_TRUE(all->isEnabled());
    EXPECT_TRUE(some->isChecked());
    EXPECT_FALSE(e.action.writeAllColumns);
    EXPECT_TRUE(sql->isHidden());
    EXPECT_EQ(sent.properties(), 2);
}

TEST(OracleWriterEditor, SqlIsStoredWhenItsEditorLosesTheFocusOrOnCommit)
{
    Editor e;
    auto* sql = e.get<QPlainTextEdit>("pteSQL");
    Notifications sent;
    // Typing alone must not reach the field, unlike in the reader's editor, which stores its SQL
    // at each keystroke.
    type(sql, " WHERE 1=1");
    EXPECT_EQ(e.action.SQL, QStringLiteral("UPDATE ITEMS SET name=:name"));
    // Moving the focus to another control makes the text editor lose it, and that is the moment
    // the text is stored.
    e.get<QComboBox>("cmbSQLMode")->setFocus();
    EXPECT_EQ(e.action.SQL, QStringLiteral("UPDATE ITEMS SET name=:name WHERE 1=1"));
    EXPECT_EQ(sent.properties(), 1);
    // This time the focus is not moved by the test; the commit has to fetch the pending text
    // itself, or the last words typed would be lost on saving.
    type(sql, " AND 2=2");
    e.widget->commitDisplayedProperties();
    EXPECT_EQ(e.action.SQL, QStringLiteral("UPDATE ITEMS SET name=:name WHERE 1=1 AND 2=2"));
    // One notification per stored text, not one per character: the first came with the focus
    // change, the second with the commit.
    EXPECT_EQ(sent.properties(), 2);
    EXPECT_EQ(sent.modified(), 0);
}

TEST(OracleWriterEditor, TheBulkSizeRaisesTheCommitSize)
{
    Editor e("<upsertOCI rowBuffer='5'/>");
    auto* bulk = e.get<QSpinBox>("spBufferRowSize");
    auto* commit = e.get<QSpinBox>("spCommitSize");
    // Starts above the next bulk size, so that the first step shows the commit size being left
    // alone.
    commit->setValue(100);
    bulk->setValue(40);
    EXPECT_EQ(commit->value(), 100);
    // The bulk size becomes both the minimum and the step of the commit size, so a transaction
    // cannot be smaller than one block and the arrows move by whole blocks. The value 100 is
    // already above 40 and stays.
    EXPECT_EQ(commit->minimum(), 40);
    EXPECT_EQ(commit->singleStep(), 40);
    bulk->setValue(300);
    EXPECT_EQ(e.action.connection.rowBuffer, 300);
    // With 300 as the new minimum, 100 is too small and is raised to 300. A later, smaller bulk
    // size would lower the minimum without needing to change the value.
    EXPECT_EQ(commit->value(), 300);
    EXPECT_EQ(commit->minimum(), 300);
    EXPECT_EQ(commit->singleStep(), 300);
}

TEST(OracleWriterEditor, GuardedHandlersIgnoreWhatTheFormSetsWhileLoading)
{
    // Values the form itself clamps stay as the document has them.
    Editor e("<upsertOCI minimumBind='123456' errorMode='7' rowBuffer='300000'/>");
    // 123456 is above the box's maximum of 99999, mode 7 is beyond two items, and 300000 is above
    // 200000. The controls show something else, and that must not flow back into the action.
    EXPECT_EQ(e.action.minimumBind, 123456);
    EXPECT_EQ(e.action.errorMode, 7);
    EXPECT_EQ(e.action.connection.rowBuffer, 300000);
}

TEST(OracleWriterEditor, CommitPassesTheTextsThroughTheirHandlers)
{
    Editor e;
    Notifications sent;
    // Nothing was edited, so the commit finds texts equal to their fields and must send nothing. A
    // notification here would mark a document as changed just because its editor was left.
    e.widget->commitDisplayedProperties();
    EXPECT_EQ(sent.modified() + sent.properties(), 0);
    {
        // With its signals blocked, setText changes the display but no handler hears of it. The
        // blocker ends with the scope, before the commit.
        const QSignalBlocker blocker(e.get<QLineEdit>("leTimeFormat"));
        e.get<QLineEdit>("leTimeFormat")->setText(QStringLiteral("HH24"));
    }
    e.widget->commitDisplayedProperties();
    EXPECT_EQ(e.action.timeFormat, QStringLiteral("HH24"));
    // The count is of Modified, the kind that belongs to the time format; the user name in the
    // reader's matching test gives Properties.
    EXPECT_EQ(sent.modified(), 1);
}

TEST(OracleWriterEditor, Pictures)
{
    Editor e;
    writeScreenshots(e.widget.get(), QStringLiteral("Interface_ActionUpsertOracle"));
    // The configured picture shows an update with manual SQL; this one adds the look of an insert,
    // with its keys greyed and automatic SQL.
    Editor insert("<upsertOCI table='T'/>");
    writeScreenshots(insert.widget.get(), QStringLiteral("Interface_ActionUpsertOracle_insert"));
}

TEST(OracleWriterEditor, OpeningAndClosingUntouchedChangesNothing)
{
    // The documents pair settings that a user's clicks would have changed. Choosing manual SQL
    // clears writeAllColumns, yet autoSQL='0' with writeAllColumns='1' must survive being opened,
    // as must an insert with keys. The last one lies beyond the controls throughout, with
    // minimumBind one above its maximum of 99999.
    for (const char* document :
         {"<upsertOCI/>", kConfigured, "<upsertOCI operation='0'><keyCols><s>id</s></keyCols></upsertOCI>",
          "<upsertOCI operation='2' writeAllColumns='1'/>", "<upsertOCI autoSQL='0' writeAllColumns='1'/>",
          "<upsertOCI rowBuffer='300000' minimumBind='100000' errorMode='5' operation='7'/>"})
        expectUntouchedEditorKeepsDocument<OracleWriter, Interface_ActionUpsertOracle>(document);
}

// What the editor shows for stored settings is what it shows after the
// clicks that made them.
TEST(OracleWriterEditor, LoadingShowsWhatClickingShowed)
{
    const char* operations[] = {"rbInsert", "rbUpdate", "rbDelete"};
    for (const char* operation : operations) {
        // Three operations with two SQL modes give six combinations, and the trace names the one
        // that failed.
        for (int sqlMode : {0, 1}) {
            SCOPED_TRACE(std::string(operation) + (sqlMode ? " manual SQL" : " automatic SQL"));
            // A new editor for each combination, so that no state left by an earlier operation or
            // SQL mode can hide a difference.
            Editor clicked("<upsertOCI/>");
            // All columns are chosen first, while the button is still enabled; both the delete
            // operation and manual SQL would disable it.
            click(clicked.get<QRadioButton>("rbInsertAll"));
            click(clicked.get<QRadioButton>(operation));
            clicked.get<QComboBox>("cmbSQLMode")->setCurrentIndex(sqlMode);
            // Takes the editor as the clicks left it and compares it with one loaded from the same
            // settings. A dependency handled in a click handler but forgotten while loading, such
            // as a disabled button or a grey sheet, shows up here.
            expectLoadedAsClicked(clicked);
        }
    }
}

TEST(OracleWriterEditor, HidingAWidgetMovesNothing)
{
    // Manual SQL in the document makes the text editor visible at first, so that switching to
    // automatic really hides something.
    Editor e("<upsertOCI autoSQL='0'/>");
    auto* sqlMode = e.get<QComboBox>("cmbSQLMode");
    // The tab must be in front, both for the comparison of positions and so that the visibility
    // check at the end tells about the text editor itself.
    showTabOf(sqlMode);
    expectNothingMoves(e.widget.get(), [&] { sqlMode->setCurrentIndex(0); });
    EXPECT_FALSE(e.get<QPlainTextEdit>("pteSQL")->isVisible());
}
