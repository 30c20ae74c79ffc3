// The "Postgres" reader's editor as a user sees and drives it: what it shows
// of the action, what each change stores and which notification follows.
#include "support/editor_probe.h"

#include "postgres/editor/interface_action_postgre.h"
#include "postgres/reader/postgres_reader.h"

#include "host/global_parameters.h"
#include "support/action_documents.h"
#include "widgets/components_plan.h"
#include "postgres/libpq_client_probe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <memory>

using namespace editorprobe;

namespace {

// Opens the editor on a reader built from a short document, works its widgets by name and compares
// three things: what the widgets show, what the action's fields hold and which notifications were
// counted. Line edits, boxes and the mode store a change at once, while the SQL text waits until
// it is committed or loses the focus. A Notifications object counts from its creation, so where a
// test creates it decides which steps are included. Several tests also check that a widget which
// is disabled or emptied for display leaves the stored field alone. Most tests start from the
// document below, whose values are chosen to be told apart in the widgets.
const char* kConfigured =
    "<Postgres version='1.3' sqlCol='stmt' host='db.example' port='6543' db='sales' login='ann' "
    "password='secret' ep='0' operation='1' binary='1' stopUR='0' returnNullRow='1' moneyIsFloat='1' "
    "numIsFloat='1' trim='0'><sql>SELECT 1</sql></Postgres>";

// Keeps the action and its widget together, so that a test can drive one and read the other. The
// widget can be destroyed on its own while the action lives on.
struct Editor : EditorUnderTest<PostgresReader, Interface_ActionPostgre> {
    explicit Editor(const char* document = kConfigured) : EditorUnderTest(document) {}
};

} // namespace

TEST(PostgresReaderEditor, ShowsEverySetting)
{
    // Created before the editor, so that notifications sent while the widgets are being filled
    // would be counted.
    Notifications sent;
    Editor e;
    EXPECT_EQ(e.widget->windowTitle(), QStringLiteral("Interface_ActionPostgre"));
    EXPECT_EQ(e.widget->size(), QSize(663, 421));
    EXPECT_EQ(e.get<QTabWidget>("tabWidget")->currentIndex(), 0);
    EXPECT_EQ(e.get<QPlainTextEdit>("pteQuery")->toPlainText(), QStringLiteral("SELECT 1"));
    EXPECT_EQ(e.get<QLineEdit>("leHost")->text(), QStringLiteral("db.example"));
    EXPECT_EQ(e.get<QLineEdit>("lePort")->text(), QStringLiteral("6543"));
    EXPECT_EQ(e.get<QLineEdit>("leDBName")->text(), QStringLiteral("sales"));
    EXPECT_EQ(e.get<QLineEdit>("leLogin")->text(), QStringLiteral("ann"));
    EXPECT_EQ(e.get<QLineEdit>("lePassword")->text(), QStringLiteral("secret"));
    EXPECT_EQ(e.get<QLineEdit>("lePassword")->echoMode(), QLineEdit::Password);
    // The index is the operation number itself: operation='1' selects the second item.
    EXPECT_EQ(e.get<QComboBox>("cmbMode")->currentIndex(), 1);
    EXPECT_EQ(e.get<QPushButton>("pbSQL")->text(), QStringLiteral("stmt"));
    EXPECT_TRUE(e.get<QCheckBox>("cbBinary")->isChecked());
    EXPECT_FALSE(e.get<QCheckBox>("cbUR")->isChecked());
    EXPECT_TRUE(e.get<QCheckBox>("cbNullRow")->isChecked());
    EXPECT_TRUE(e.get<QCheckBox>("cbMoneyIsFloat")->isChecked());
    EXPECT_TRUE(e.get<QCheckBox>("cbNumIsFloat")->isChecked());
    EXPECT_FALSE(e.get<QCheckBox>("cbTrim")->isChecked());
    EXPECT_TRUE(e.get<QLabel>("labelDownload")->text().contains(QStringLiteral("click here")));
    // Static SQL: the text, not the column button.
    EXPECT_TRUE(e.get<QPlainTextEdit>("pteQuery")->isVisible());
    EXPECT_FALSE(e.get<QPushButton>("pbSQL")->isVisible());
    // Filling the widgets is no change.
    EXPECT_EQ(sent.modified(), 0);
    EXPECT_EQ(sent.properties(), 0);
    GlobalParameters parameters;
    parameters.passwordsInClear = true;
    // A second action from the same document that no editor has touched. Equal saved texts show
    // that filling the widgets wrote nothing back, including into fields without a widget of their
    // own.
    PostgresReader untouched(parseDocument(QString::fromUtf8(kConfigured)), &parameters);
    EXPECT_EQ(savedText(e.action), savedText(untouched));
}

TEST(PostgresReaderEditor, ItemsAndTextsOfTheForm)
{
    Editor e;
    auto* mode = e.get<QComboBox>("cmbMode");
    // The position of an item is what gets stored as operation, so inserting or reordering items
    // would change the meaning of saved documents. It is an ASSERT because the texts below are
    // read by index.
    ASSERT_EQ(mode->count(), 3);
    EXPECT_EQ(mode->itemText(0), QStringLiteral("Run Static SQL using \"PQexec()\""));
    EXPECT_EQ(mode->itemText(1), QStringLiteral("Run Static SQL using \"PQsetSingleRowMode()\""));
    EXPECT_EQ(mode->itemText(2), QStringLiteral("Dynamic SQL command that does not return any Rows"));
    auto* tabs = e.get<QTabWidget>("tabWidget");
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Standard Parameters"));
    // Qt takes a single & in a tab title as a shortcut mark, so the doubled one is shown as one;
    // tabText returns the text as it was set.
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Connection && Extra Parameters"));
    EXPECT_EQ(e.get<QCheckBox>("cbBinary")->text(),
              QStringLiteral("Extract data from Binary format (faster and higher precision extraction\n"
                             "for floating-point data-types but not all data-types are recognized)"));
    for (const char* button : {"pbSQL"}) {
        EXPECT_EQ(e.get<QPushButton>(button)->styleSheet(), QStringLiteral("QPushButton  { background-color: #FFFFFF; }"));
        EXPECT_FALSE(e.get<QPushButton>(button)->isFlat());
    }
    EXPECT_GE(e.get<QPlainTextEdit>("pteQuery")->minimumHeight(), 40);
}

// Each handler stores its field and sends the one notification it names.
TEST(PostgresReaderEditor, EachChangeStoresItsFieldAndNotifies)
{
    // The expected values follow from the configured document: typing adds to the end, so port
    // 6543 becomes 65431, and a click flips a box, so binary goes from 1 to off and stopUR from 0
    // to on. Typed settings report Modified, while the mode, the boxes and the column choice
    // report Properties.
    const ChangeCase<Editor, PostgresReader> cases[] = {
        {"host", [](Editor& e) { type(e.get<QLineEdit>("leHost"), "2"); },
         [](const PostgresReader& a) { return a.host == QLatin1String("db.example2"); }, Notified::Modified},
        {"port", [](Editor& e) { type(e.get<QLineEdit>("lePort"), "1"); },
         [](const PostgresReader& a) { return a.port == QLatin1String("65431"); }, Notified::Modified},
        {"db", [](Editor& e) { type(e.get<QLineEdit>("leDBName"), "x"); },
         [](const PostgresReader& a) { return a.db == QLatin1String("salesx"); }, Notified::Modified},
        {"login", [](Editor& e) { type(e.get<QLineEdit>("leLogin"), "e"); },
         [](const PostgresReader& a) { return a.login == QLatin1String("anne"); }, Notified::Modified},
        {"password", [](Editor& e) { type(e.get<QLineEdit>("lePassword"), "!"); },
         [](const PostgresReader& a) { return a.password == QLatin1String("secret!"); }, Notified::Modified},
        {"mode", [](Editor& e) { e.get<QComboBox>("cmbMode")->setCurrentIndex(2); },
         [](const PostgresReader& a) { return a.operation == 2; }, Notified::Properties},
        {"binary", [](Editor& e) { click(e.get<QCheckBox>("cbBinary")); },
         [](const PostgresReader& a) { return !a.binary; }, Notified::Properties},
        {"stopUR", [](Editor& e) { click(e.get<QCheckBox>("cbUR")); },
         [](const PostgresReader& a) { return a.stopUR; }, Notified::Properties},
        {"trim", [](Editor& e) { click(e.get<QCheckBox>("cbTrim")); },
         [](const PostgresReader& a) { return a.trim; }, Notified::Properties},
        {"numIsFloat", [](Editor& e) { click(e.get<QCheckBox>("cbNumIsFloat")); },
         [](const PostgresReader& a) { return !a.numIsFloat; }, Notified::Properties},
        {"moneyIsFloat", [](Editor& e) { click(e.get<QCheckBox>("cbMoneyIsFloat")); },
         [](const PostgresReader& a) { return !a.moneyIsFloat; }, Notified::Properties},
        {"returnNullRow", [](Editor& e) { click(e.get<QCheckBox>("cbNullRow")); },
         [](const PostgresReader& a) { return !a.returnNullRow; }, Notified::Properties},
        // In the dynamic mode, where the column button shows.
        {"sqlCol", [](Editor& e) {
             // The answer has to be in place before the click, because the click asks for the
             // column and uses the reply at once.
             MainUI::presetColumnSelection(QStringList{QStringLiteral("code")});
             click(e.get<QPushButton>("pbSQL"));
         },
         [](const PostgresReader& a) { return a.sqlCol == QLatin1String("code"); }, Notified::Properties,
         [](Editor& e) { e.get<QComboBox>("cmbMode")->setCurrentIndex(2); }},
    };
    expectEachChangeStoresAndNotifies(cases);
}

TEST(PostgresReaderEditor, ColumnChoiceAsksForTheInputColumnAndKeepsACancelledOne)
{
    // Operation 2 in the document makes the button visible from the start, without a mode change
    // that would send a notification of its own.
    Editor e("<Postgres operation='2' sqlCol='stmt'/>");
    auto* button = e.get<QPushButton>("pbSQL");
    ASSERT_TRUE(button->isVisible());
    // The counter is shared by the whole process and other tests raise it, so the check uses the
    // difference and not the total.
    const int calls = MainUI::columnSelectionCount();
    Notifications sent;
    MainUI::presetColumnSelection(QStringList()); // cancelled
    click(button);
    EXPECT_EQ(MainUI::columnSelectionCount(), calls + 1);
    // Checks the question as well as the reply: the current column is offered as the selection,
    // for input pin 0, on behalf of this action and with the editor as parent.
    const MainUI::ColumnSelection asked = MainUI::lastColumnSelection();
    EXPECT_EQ(asked.current, QStringList{QStringLiteral("stmt")});
    EXPECT_EQ(asked.pin, 0);
    EXPECT_EQ(asked.action, &e.action);
    EXPECT_EQ(asked.parent, e.widget.get());
    EXPECT_FALSE(asked.listForm);
    // An empty reply means cancelled and not "no column": the field, the button's text and the
    // notification counts stay as they were.
    EXPECT_EQ(e.action.sqlCol, QStringLiteral("stmt"));
    EXPECT_EQ(button->text(), QStringLiteral("stmt"));
    EXPECT_EQ(sent.properties() + sent.modified(), 0);
    // The same button then accepts a real choice, so the cancelled one has not left it stuck.
    MainUI::presetColumnSelection(QStringList{QStringLiteral("other")});
    click(button);
    EXPECT_EQ(button->text(), QStringLiteral("other"));
}

TEST(PostgresReaderEditor, SqlIsStoredWhenCommittedAndOnlyWhenChanged)
{
    Editor e;
    Notifications sent;
    // Nothing changed: committing stores nothing and says nothing.
    e.widget->commitDisplayedProperties();
    EXPECT_EQ(sent.modified() + sent.properties(), 0);
    auto* query = e.get<QPlainTextEdit>("pteQuery");
    // Typing changes just the widget. A host that saves or runs the action has to commit first, or
    // it works with the old SQL.
    type(query, " + 1");
    EXPECT_EQ(e.action.sql, QStringLiteral("SELECT 1")); // not on every key
    e.widget->commitDisplayedProperties();
    EXPECT_EQ(e.action.sql, QStringLiteral("SELECT 1 + 1"));
    // Committing the SQL reports Properties once, unlike the line edits, which report Modified.
    EXPECT_EQ(sent.properties(), 1);
    EXPECT_EQ(sent.modified(), 0);
}

TEST(PostgresReaderEditor, SqlIsStoredWhenItsEditorLosesTheFocus)
{
    Editor e;
    auto* query = e.get<QPlainTextEdit>("pteQuery");
    Notifications sent;
    type(query, " FROM t");
    // Makes sure that there is a focus to lose; without it the next step would test nothing.
    EXPECT_TRUE(query->hasFocus());
    EXPECT_EQ(e.action.sql, QStringLiteral("SELECT 1"));
    EXPECT_EQ(sent.properties(), 0);
    // Moving the focus to another widget is what stores the text here; nothing calls
    // commitDisplayedProperties.
    e.get<QComboBox>("cmbMode")->setFocus();
    EXPECT_EQ(e.action.sql, QStringLiteral("SELECT 1 FROM t"));
    EXPECT_EQ(sent.properties(), 1);
    EXPECT_EQ(sent.modified(), 0);
    // Leaving again without a change says nothing.
    query->setFocus();
    // The text now equals the stored SQL, so the second departure is compared and dropped, and the
    // count stays at 1.
    e.get<QComboBox>("cmbMode")->setFocus();
    EXPECT_EQ(sent.properties(), 1);
}

TEST(PostgresReaderEditor, DynamicModeShowsTheColumnButtonAndKeepsReturnNullRow)
{
    Editor e;
    auto* mode = e.get<QComboBox>("cmbMode");
    auto* nullRow = e.get<QCheckBox>("cbNullRow");
    mode->setCurrentIndex(2);
    EXPECT_FALSE(e.get<QPlainTextEdit>("pteQuery")->isVisible());
    EXPECT_TRUE(e.get<QPushButton>("pbSQL")->isVisible());
    // The box is unchecked for display while the action keeps its true value. Code that unchecks
    // it must therefore not pass through the handler that stores a click, or a look at the dynamic
    // mode would lose the setting.
    EXPECT_FALSE(nullRow->isEnabled());
    EXPECT_FALSE(nullRow->isChecked());
    EXPECT_TRUE(e.action.returnNullRow);
    mode->setCurrentIndex(0);
    EXPECT_TRUE(e.get<QPlainTextEdit>("pteQuery")->isVisible());
    EXPECT_FALSE(e.get<QPushButton>("pbSQL")->isVisible());
    EXPECT_TRUE(nullRow->isEnabled());
    // The tick comes back from the action's field, which is why that field had to survive the
    // switch.
    EXPECT_TRUE(nullRow->isChecked());
}

TEST(PostgresReaderEditor, BinaryOffDisablesAndUnchecksItsOptionsWithoutChangingThem)
{
    // The three options are on in the document although binary is off, so what is shown and what
    // is stored differ from the start.
    Editor e("<Postgres binary='0' stopUR='1' numIsFloat='1' moneyIsFloat='1'/>");
    const char* options[] = {"cbUR", "cbNumIsFloat", "cbMoneyIsFloat"};
    for (const char* name : options) {
        EXPECT_FALSE(e.get<QCheckBox>(name)->isEnabled()) << name;
        EXPECT_FALSE(e.get<QCheckBox>(name)->isChecked()) << name;
    }
    // Opening the editor has shown the boxes unchecked, yet the fields still hold what the
    // document said.
    EXPECT_TRUE(e.action.stopUR && e.action.numIsFloat && e.action.moneyIsFloat);
    click(e.get<QCheckBox>("cbBinary"));
    EXPECT_TRUE(e.action.binary);
    // Turning binary on brings the ticks back from the stored values, with no click on the options
    // themselves.
    for (const char* name : options) {
        EXPECT_TRUE(e.get<QCheckBox>(name)->isEnabled()) << name;
        EXPECT_TRUE(e.get<QCheckBox>(name)->isChecked()) << name;
    }
    // A disabled box cannot be clicked.
    click(e.get<QCheckBox>("cbBinary"));
    // Created after the click that turns binary off, since that click sends a notification which
    // must not count here.
    Notifications sent;
    click(e.get<QCheckBox>("cbUR"));
    // Had the click got through, the box would have been ticked and a notification sent. The field
    // still holds the document's value and not the unchecked state on display.
    EXPECT_TRUE(e.action.stopUR);
    EXPECT_EQ(sent.properties(), 0);
}

TEST(PostgresReaderEditor, InvitationOffersUpdateWhenTheClientIsPresent)
{
    // An empty folder stands for an installation without the client, whatever the machine running
    // the test has installed.
    QTemporaryDir folder;
    ComponentsPlan plan = postgresComponentsPlan(libpqClientUsable);
    plan.folder = folder.path();
    const QString without = invitationText(plan);
    EXPECT_EQ(without, QStringLiteral("<html><b>Please, <a href=\"download\"><span style=\"text-decoration: underline; "
                                      "color:#0000ff;\">click here</span></a> to download &amp; install the "
                                      "Additional<br/>Components required to run the PostgreSQL connection.</b><br/>"));
    // A library the loader would take, not just a file of its name.
    ASSERT_TRUE(QFile::copy(QStringLiteral(DRAVIK_APP_DIR "/libpq.so.5"), folder.path() + "/libpq.so.5"));
    // The same plan is asked again, so the answer depends on the folder's content at the time of
    // the call: "install" before the library is there, "update" after.
    EXPECT_TRUE(invitationText(plan).contains(QStringLiteral("download &amp; update the Additional")));
    Editor e;
    // The label has to agree with the text computed for the real state of this process, so the
    // check holds whether or not a client is present.
    EXPECT_EQ(e.get<QLabel>("labelDownload")->text(), postgresInvitationText(libpqClientUsable));
}

TEST(PostgresReaderEditor, Pictures)
{
    // At the form's fixed size the mode box is a few pixels short of its
    // longest item, the dynamic mode: the last letter is cut, the rest reads.
    const AllowedCuts dynamicModeItem{{"cmbMode", "the dynamic mode's text at the fixed form size"}};
    Editor e;
    writeScreenshots(e.widget.get(), QStringLiteral("Interface_ActionPostgre"), dynamicModeItem);
    // The dynamic mode gets a picture of its own because it shows the column button where the
    // first picture has the SQL text.
    Editor dynamic("<Postgres operation='2' sqlCol='statement'/>");
    writeScreenshots(dynamic.widget.get(), QStringLiteral("Interface_ActionPostgre_dynamic"), dynamicModeItem);
}

// Closing the editor while the SQL text has the focus: the text editor's
// focus loss on its way out does not reach the editor being destroyed.
TEST(PostgresReaderEditor, DestroyedWhileTheSqlHasTheFocus)
{
    Editor e;
    type(e.get<QPlainTextEdit>("pteQuery"), " + 2");
    // Created after the typing, so that it counts just what the destruction sends.
    Notifications sent;
    // Destroys the widget while the action stays alive, so the action can still be examined. A
    // handler running at this point would work on a half-destroyed editor.
    e.widget.reset();
    EXPECT_EQ(sent.properties() + sent.modified(), 0);
    // The typed text is dropped: closing without a commit is no way to store it.
    EXPECT_EQ(e.action.sql, QStringLiteral("SELECT 1"));
}

TEST(PostgresReaderEditor, OpeningAndClosingUntouchedChangesNothing)
{
    // The documents cover the defaults, a full set of settings and two awkward cases. Operation 2
    // shows the null-row box unchecked, which must not be saved, and operation 9 has no item in a
    // list that ends at index 2, yet the number has to survive.
    for (const char* document : {"<Postgres/>", kConfigured, "<Postgres operation='2' binary='1'/>",
                                 "<Postgres operation='9' password='&gt;pw'/>"})
        expectUntouchedEditorKeepsDocument<PostgresReader, Interface_ActionPostgre>(document);
}

// Switching the mode swaps the SQL text for the column button in the same
// room: the mode box keeps its size and nothing moves.
TEST(PostgresReaderEditor, HidingAWidgetMovesNothing)
{
    Editor e("<Postgres operation='0'/>");
    auto* mode = e.get<QComboBox>("cmbMode");
    // The tab with the mode box has to be in front, so that the positions compared are those of
    // widgets on display.
    showTabOf(mode);
    // Goes from 0 to 2, where the SQL text is hidden and the button takes its place; the second
    // call goes from 2 to 1 and checks the way back.
    expectNothingMoves(e.widget.get(), [&] { mode->setCurrentIndex(2); });
    // Confirms that the swap took place; if nothing had been hidden, nothing would have moved
    // either.
    EXPECT_TRUE(e.get<QPushButton>("pbSQL")->isVisible());
    expectNothingMoves(e.widget.get(), [&] { mode->setCurrentIndex(1); });
}
