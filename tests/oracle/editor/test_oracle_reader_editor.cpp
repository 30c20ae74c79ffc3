// The "OracleOCI" reader's editor as a user sees and drives it: what it shows
// of the action, what each change stores and which notification follows.
#include "support/editor_probe.h"

#include "oracle/editor/interface_action_oci.h"
#include "oracle/reader/oracle_reader.h"

#include "host/global_parameters.h"
#include "support/action_documents.h"
#include "widgets/components_plan.h"
#include "oracle/oci_client_probe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <functional>
#include <memory>

using namespace editorprobe;

namespace {

// A starting document whose values the checks below rely on: typing a 0 after rowBuffer 250 must
// give 2500, for instance. It leaves newMode out, and the tests expect that box ticked, so they
// also cover its default.
const char* kConfigured =
    "<OracleOCI version='3.46' connString='db:1521/orcl' user='scott' password='tiger' rowBuffer='250' "
    "mode='1' trim='0' dateFormat='1' numIsFloat='1' debug='1' SQLCol='stmt'>"
    "<SQL>DELETE FROM t</SQL></OracleOCI>";

// Ties the reader to its editor widget, so a test can reach the stored fields through action and
// the controls through get. Without an argument it opens the configured document.
struct Editor : EditorUnderTest<OracleReader, Interface_ActionOCI> {
    explicit Editor(const char* document = kConfigured) : EditorUnderTest(document) {}
};

} // namespace

TEST(OracleReaderEditor, ShowsEverySetting)
{
    // Created before the editor, so that notifications sent while the form is being filled would
    // be counted too.
    Notifications sent;
    Editor e;
    EXPECT_EQ(e.widget->objectName(), QStringLiteral("Interface_ActionOCI"));
    EXPECT_EQ(e.widget->windowTitle(), QStringLiteral("Interface_ActionSwapAB"));
    EXPECT_EQ(e.widget->size(), QSize(618, 398));
    EXPECT_EQ(e.get<QTabWidget>("tabWidget")->currentIndex(), 0);
    EXPECT_EQ(e.get<QComboBox>("cmbMode")->currentIndex(), 1);
    EXPECT_EQ(e.get<QLineEdit>("leConnString")->text(), QStringLiteral("db:1521/orcl"));
    EXPECT_EQ(e.get<QLineEdit>("leUser")->text(), QStringLiteral("scott"));
    EXPECT_EQ(e.get<QLineEdit>("lePassword")->text(), QStringLiteral("tiger"));
    EXPECT_EQ(e.get<QLineEdit>("lePassword")->echoMode(), QLineEdit::Password);
    // The column button carries its text even though mode 1 keeps it hidden, so switching to the
    // dynamic mode has something to show.
    EXPECT_EQ(e.get<QPushButton>("pbSQL")->text(), QStringLiteral("stmt"));
    EXPECT_EQ(e.get<QPlainTextEdit>("pteSQLCode")->toPlainText(), QStringLiteral("DELETE FROM t"));
    EXPECT_EQ(e.get<QSpinBox>("sbRowbuffer")->value(), 250);
    EXPECT_EQ(e.get<QComboBox>("cmbExtractDates")->currentIndex(), 1);
    EXPECT_TRUE(e.get<QCheckBox>("cbNumIsFloat")->isChecked());
    EXPECT_FALSE(e.get<QCheckBox>("cbTrim")->isChecked());
    EXPECT_TRUE(e.get<QCheckBox>("cbNewMode")->isChecked());
    EXPECT_TRUE(e.get<QCheckBox>("cbDebug")->isChecked());
    // The text depends on whether a usable client is found on the machine running the test, so the
    // expectation is computed from the same probe.
    EXPECT_EQ(e.get<QLabel>("labelDownload")->text(), oracleInvitationText(ociClientUsable));
    // Mode 1 is a static command: the SQL text is shown and the column button is not.
    EXPECT_TRUE(e.get<QPlainTextEdit>("pteSQLCode")->isVisible());
    EXPECT_FALSE(e.get<QPushButton>("pbSQL")->isVisible());
    EXPECT_EQ(sent.modified(), 0);
    EXPECT_EQ(sent.properties(), 0);
    // The reader below gets this object's address, so it is declared first and destroyed last.
    GlobalParameters parameters;
    parameters.passwordsInClear = true;
    // A reader from the same document that no editor has touched. Comparing the two saved texts,
    // rather than one with the literal, keeps differences of layout or added defaults out of the
    // check.
    OracleReader untouched(parseDocument(QString::fromUtf8(kConfigured)), &parameters);
    EXPECT_EQ(savedText(e.action), savedText(untouched));
}

TEST(OracleReaderEditor, OldMappingHidesTheFloatChoice)
{
    Editor e("<OracleOCI newMode='0' numIsFloat='1'/>");
    auto* newMode = e.get<QCheckBox>("cbNewMode");
    // A Qt widget counts as visible only if its ancestors are, so the right tab must be in front;
    // otherwise the hidden float choice would pass for the wrong reason.
    showTabOf(newMode);
    EXPECT_FALSE(newMode->isChecked());
    EXPECT_FALSE(e.get<QCheckBox>("cbNumIsFloat")->isVisible());
    // Created after the editor, so it counts just what the click sends.
    Notifications sent;
    click(newMode);
    EXPECT_TRUE(e.action.newMode);
    EXPECT_TRUE(e.get<QCheckBox>("cbNumIsFloat")->isVisible());
    // Hiding the box has not cleared it: numIsFloat='1' from the document is still ticked once the
    // box returns.
    EXPECT_TRUE(e.get<QCheckBox>("cbNumIsFloat")->isChecked());
    // The new mode is stored without any notification, which the table of changes further down
    // expects as well.
    EXPECT_EQ(sent.modified() + sent.properties(), 0);
}

TEST(OracleReaderEditor, ItemsRangesAndTextsOfTheForm)
{
    Editor e;
    auto* mode = e.get<QComboBox>("cmbMode");
    // An assertion rather than an expectation, because the item texts below mean little if the
    // list has another length.
    ASSERT_EQ(mode->count(), 3);
    EXPECT_EQ(mode->itemText(0), QStringLiteral("Static SQL command that returns some Rows"));
    EXPECT_EQ(mode->itemText(1), QStringLiteral("Static SQL command that does not return any Rows"));
    EXPECT_EQ(mode->itemText(2), QStringLiteral("Dynamic SQL command that does not return any Rows"));
    auto* dates = e.get<QComboBox>("cmbExtractDates");
    ASSERT_EQ(dates->count(), 2);
    EXPECT_EQ(dates->itemText(0), QStringLiteral("yyyyMMdd hh:mm:ss"));
    EXPECT_EQ(dates->itemText(1), QStringLiteral("yyyyMMdd"));
    auto* tabs = e.get<QTabWidget>("tabWidget");
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Standard Parameters"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Advanced Parameters"));
    // The range for a document with a row buffer of 250. A stored 0 lies below this minimum and is
    // nevertheless shown as 0, as the loading test below requires.
    EXPECT_EQ(e.get<QSpinBox>("sbRowbuffer")->minimum(), 1);
    EXPECT_EQ(e.get<QSpinBox>("sbRowbuffer")->maximum(), 9999999);
    const std::pair<const char*, const char*> labels[] = {
        {"label_4", "Operating Mode:"}, {"lConnectionString", "Connection String:"}, {"luser", "User:"},
        {"lpassword", "Password:"}, {"label_2", "SQL Command to execute:"}, {"label", "Row buffer size:"},
        {"label_3", "Extract DATE columns as:"}};
    // The object name is streamed into the message, so a failure tells which label differs.
    for (const auto& l : labels)
        EXPECT_EQ(e.get<QLabel>(l.first)->text(), QString::fromUtf8(l.second)) << l.first;
    EXPECT_EQ(e.get<QCheckBox>("cbNumIsFloat")->text(), QStringLiteral("SQL \"NUM\" type is the Float type inside Dravik"));
    EXPECT_EQ(e.get<QCheckBox>("cbTrim")->text(), QStringLiteral("Trim strings"));
    EXPECT_EQ(e.get<QCheckBox>("cbNewMode")->text(), QStringLiteral("New meta-data extraction mode"));
    EXPECT_EQ(e.get<QCheckBox>("cbDebug")->text(), QStringLiteral("debug mode"));
    EXPECT_EQ(e.get<QPushButton>("pbSQL")->styleSheet(), QStringLiteral("QPushButton  { background-color: #FFFFFF; }"));
    // Compares the exact class name, because a derived class would also be found by get.
    EXPECT_STREQ(e.get<QPlainTextEdit>("pteSQLCode")->metaObject()->className(), "QPlainTextEdit");
}

// Each handler stores its field and sends the one notification it names.
TEST(OracleReaderEditor, EachChangeStoresItsFieldAndNotifies)
{
    // A row holds a name, the change made in the form, a check on the stored field and the
    // notification expected. Texts are typed at the end of the configured value, so "scott" and
    // "2" give "scott2". Check boxes are compared with the opposite of their configured state, as
    // trim='0' must become true.
    const ChangeCase<Editor, OracleReader> cases[] = {
        {"connString", [](Editor& e) { type(e.get<QLineEdit>("leConnString"), "1"); },
         [](const OracleReader& a) { return a.connection.connString == QLatin1String("db:1521/orcl1"); }, Notified::Properties},
        {"user", [](Editor& e) { type(e.get<QLineEdit>("leUser"), "2"); },
         [](const OracleReader& a) { return a.connection.user == QLatin1String("scott2"); }, Notified::Properties},
        {"password", [](Editor& e) { type(e.get<QLineEdit>("lePassword"), "!"); },
         [](const OracleReader& a) { return a.connection.password == QLatin1String("tiger!"); }, Notified::Properties},
        {"SQL at the keystroke", [](Editor& e) { type(e.get<QPlainTextEdit>("pteSQLCode"), "x"); },
         [](const OracleReader& a) { return a.SQL == QLatin1String("DELETE FROM tx"); }, Notified::Properties},
        {"rowBuffer", [](Editor& e) { type(e.get<QSpinBox>("sbRowbuffer"), "0"); },
         [](const OracleReader& a) { return a.connection.rowBuffer == 2500; }, Notified::Properties},
        {"trim", [](Editor& e) { click(e.get<QCheckBox>("cbTrim")); },
         [](const OracleReader& a) { return a.trim; }, Notified::Properties},
        {"newMode", [](Editor& e) { click(e.get<QCheckBox>("cbNewMode")); },
         [](const OracleReader& a) { return !a.newMode; }, Notified::Nothing},
        {"numIsFloat", [](Editor& e) { click(e.get<QCheckBox>("cbNumIsFloat")); },
         [](const OracleReader& a) { return !a.numIsFloat; }, Notified::Nothing},
        {"debug", [](Editor& e) { click(e.get<QCheckBox>("cbDebug")); },
         [](const OracleReader& a) { return !a.debug; }, Notified::Nothing},
        {"dateFormat", [](Editor& e) { e.get<QComboBox>("cmbExtractDates")->setCurrentIndex(0); },
         [](const OracleReader& a) { return a.dateFormat == 0; }, Notified::Properties},
        {"mode", [](Editor& e) { e.get<QComboBox>("cmbMode")->setCurrentIndex(0); },
         [](const OracleReader& a) { return a.mode == 0; }, Notified::Nothing},
        {"SQLCol", [](Editor& e) {
             // The button is hidden in the configured mode 1, so the dynamic mode has to be chosen
             // before it can be clicked.
             e.get<QComboBox>("cmbMode")->setCurrentIndex(2);
             // Sets the answer in advance, since the click asks for the columns and takes the
             // answer at once.
             MainUI::presetColumnSelection(QStringList{QStringLiteral("code")});
             click(e.get<QPushButton>("pbSQL"));
         },
         [](const OracleReader& a) { return a.SQLCol == QLatin1String("code"); }, Notified::Nothing},
    };
    expectEachChangeStoresAndNotifies(cases);
}

TEST(OracleReaderEditor, ColumnChoiceAsksForOneInputColumnAndKeepsACancelledOne)
{
    // Mode 2 in the document makes the button available from the start, without a change in the
    // form.
    Editor e("<OracleOCI mode='2' SQLCol='stmt'/>");
    auto* button = e.get<QPushButton>("pbSQL");
    ASSERT_TRUE(button->isVisible());
    MainUI::presetColumnSelection(QStringList()); // cancelled
    click(button);
    // Keeps what the editor passed when it asked. The single column travels as a list of one
    // entry, and listForm is false because one column is wanted, unlike the key columns of the
    // writer.
    const MainUI::ColumnSelection asked = MainUI::lastColumnSelection();
    EXPECT_EQ(asked.current, QStringList{QStringLiteral("stmt")});
    EXPECT_EQ(asked.pin, 0);
    EXPECT_EQ(asked.action, &e.action);
    EXPECT_EQ(asked.parent, e.widget.get());
    EXPECT_FALSE(asked.listForm);
    // An empty answer means cancelled: neither the field nor the button's text may change. The
    // same click with a real answer then changes both.
    EXPECT_EQ(e.action.SQLCol, QStringLiteral("stmt"));
    EXPECT_EQ(button->text(), QStringLiteral("stmt"));
    MainUI::presetColumnSelection(QStringList{QStringLiteral("other")});
    click(button);
    EXPECT_EQ(e.action.SQLCol, QStringLiteral("other"));
    EXPECT_EQ(button->text(), QStringLiteral("other"));
}

TEST(OracleReaderEditor, DynamicModeShowsTheColumnButtonWithoutMarkingTheDocument)
{
    Editor e("<OracleOCI/>");
    Notifications sent;
    // setCurrentIndex emits the index change just as a user's choice does, so the handler runs.
    e.get<QComboBox>("cmbMode")->setCurrentIndex(2);
    EXPECT_EQ(e.action.mode, 2);
    EXPECT_FALSE(e.get<QPlainTextEdit>("pteSQLCode")->isVisible());
    EXPECT_TRUE(e.get<QPushButton>("pbSQL")->isVisible());
    // The mode has been stored and the widgets exchanged, yet no notification goes out.
    EXPECT_EQ(sent.modified() + sent.properties(), 0);
    e.get<QComboBox>("cmbMode")->setCurrentIndex(1);
    EXPECT_TRUE(e.get<QPlainTextEdit>("pteSQLCode")->isVisible());
    EXPECT_FALSE(e.get<QPushButton>("pbSQL")->isVisible());
    // The document still saves the new mode.
    EXPECT_TRUE(savedText(e.action).contains(QStringLiteral(" mode='1'")));
}

TEST(OracleReaderEditor, ARowByRowModeBeyondTheListShowsTheColumnButton)
{
    Editor e("<OracleOCI mode='3'/>");
    // An index of -1 is a combo box without a selection. Mode 3 has no item in the list of three,
    // yet it is treated like the dynamic mode when the widgets are chosen.
    EXPECT_EQ(e.get<QComboBox>("cmbMode")->currentIndex(), -1);
    EXPECT_TRUE(e.get<QPushButton>("pbSQL")->isVisible());
    EXPECT_FALSE(e.get<QPlainTextEdit>("pteSQLCode")->isVisible());
    // Showing no selection must not write -1 or another index back into the action.
    EXPECT_EQ(e.action.mode, 3);
}

TEST(OracleReaderEditor, GuardedHandlersIgnoreWhatTheFormSetsWhileLoading)
{
    // Values the form cannot show stay as the document has them.
    Notifications sent;
    // Each value lies outside its control: 0 is below the usual minimum of 1, date format 4 is
    // beyond two items and mode 7 beyond three. The counter already exists, so loading itself is
    // covered.
    Editor e("<OracleOCI rowBuffer='0' dateFormat='4' mode='7'/>");
    EXPECT_EQ(e.action.connection.rowBuffer, 0);
    EXPECT_EQ(e.action.dateFormat, 4);
    EXPECT_EQ(e.action.mode, 7);
    EXPECT_EQ(sent.modified() + sent.properties(), 0);
    // Shown as stored; once loaded, a change is stored.
    EXPECT_EQ(e.get<QSpinBox>("sbRowbuffer")->value(), 0);
    // Loading is over, so the same handler that had to keep quiet before now stores the value and
    // notifies once.
    e.get<QSpinBox>("sbRowbuffer")->setValue(2);
    EXPECT_EQ(e.action.connection.rowBuffer, 2);
    EXPECT_EQ(sent.properties(), 1);
}

TEST(OracleReaderEditor, CommitPassesTheTextsThroughTheirHandlers)
{
    Editor e;
    Notifications sent;
    // The texts equal the stored fields here, so passing them through their handlers must not
    // count as a change.
    e.widget->commitDisplayedProperties();
    EXPECT_EQ(sent.modified() + sent.properties(), 0);
    // A text set without its signal, as a host's paste may do.
    {
        // Blocks textChanged just inside this scope. The field still holds "scott" when the scope
        // ends, and the commit has to pick up the new text.
        const QSignalBlocker blocker(e.get<QLineEdit>("leUser"));
        e.get<QLineEdit>("leUser")->setText(QStringLiteral("hr"));
    }
    e.widget->commitDisplayedProperties();
    EXPECT_EQ(e.action.connection.user, QStringLiteral("hr"));
    // One notification for the single text that differs, although the commit goes through the
    // others too.
    EXPECT_EQ(sent.properties(), 1);
}

TEST(OracleReaderEditor, Pictures)
{
    Editor e;
    writeScreenshots(e.widget.get(), QStringLiteral("Interface_ActionOCI"));
    // The second picture covers what the configured document hides: the column button in place of
    // the SQL text, with the float choice gone.
    Editor dynamic("<OracleOCI mode='2' SQLCol='statement' newMode='0'/>");
    writeScreenshots(dynamic.widget.get(), QStringLiteral("Interface_ActionOCI_dynamic"));
}

TEST(OracleReaderEditor, OpeningAndClosingUntouchedChangesNothing)
{
    // Besides the defaults and the configured document, the list holds values at the edge: a row
    // buffer of 0, one of 99999999 above the maximum of 9999999, and a password whose first
    // character is written as a reference.
    for (const char* document :
         {"<OracleOCI/>", kConfigured, "<OracleOCI mode='2' SQLCol='stmt' rowBuffer='0' newMode='0'/>",
          "<OracleOCI rowBuffer='99999999' password='&gt;pw'/>"})
        expectUntouchedEditorKeepsDocument<OracleReader, Interface_ActionOCI>(document);
}

// A widget the editor hides keeps its room: the next click lands where the
// user saw its target (unticking the new mode used to lift "debug mode"
// under the pointer).
TEST(OracleReaderEditor, HidingAWidgetMovesNothing)
{
    Editor e("<OracleOCI newMode='1' mode='0'/>");
    auto* newMode = e.get<QCheckBox>("cbNewMode");
    showTabOf(newMode);
    // The click is handed over as a callable so that it happens inside the check. It unticks the
    // new mode, which hides the float choice above other controls.
    expectNothingMoves(e.widget.get(), [&] { click(newMode); });
    EXPECT_FALSE(e.get<QCheckBox>("cbNumIsFloat")->isVisible());
    auto* mode = e.get<QComboBox>("cmbMode");
    // The mode belongs to another part of the form, so its tab is brought to the front before
    // positions are compared and visibility is asked.
    showTabOf(mode);
    expectNothingMoves(e.widget.get(), [&] { mode->setCurrentIndex(2); });
    EXPECT_TRUE(e.get<QPushButton>("pbSQL")->isVisible());
}
