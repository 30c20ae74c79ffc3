// The "ClickHouse" reader's editor as a user sees and drives it: what it
// shows of the action, what each change stores and which notification
// follows.
#include "support/editor_probe.h"

#include "clickhouse/reader/clickhouse_reader.h"
#include "clickhouse/editor/interface_action_select_clickhouse.h"

#include "host/global_parameters.h"
#include "support/action_documents.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <functional>
#include <memory>

using namespace editorprobe;

namespace {

// Retry 7 and readOnly 0 differ from the defaults (5 and checked), so an editor that ignored the
// document would be noticed.
const char* kConfigured =
    "<ClickHouse url='http://ch.example:8123/' login='ann' password='secret' ep='0' bufferSize='64' retry='7' "
    "authenMode='1' debug='1' trim='0' readOnly='0' noWarning='1'><sql>SELECT 2</sql></ClickHouse>";

// Pairs the reader with its editor widget; a test that names no document gets the configured one.
struct Editor : EditorUnderTest<ClickHouseReader, Interface_ActionSelectClickHouse> {
    explicit Editor(const char* document = kConfigured) : EditorUnderTest(document) {}
};

} // namespace

// Opening the editor must fill each widget from the action without writing back. Three things are
// checked: the widgets' values, the absence of notifications, and the saved text.
TEST(ClickHouseReaderEditor, ShowsEverySettingWithoutChangingIt)
{
    // Created before the editor, so that notifications sent while it opens are counted too.
    Notifications sent;
    Editor e;
    EXPECT_EQ(e.widget->windowTitle(), QStringLiteral("Interface_ActionSelectClickHouse"));
    EXPECT_EQ(e.widget->size(), QSize(932, 544));
    EXPECT_EQ(e.get<QTabWidget>("tabWidget")->currentIndex(), 0);
    EXPECT_EQ(e.get<QLineEdit>("leConnString")->text(), QStringLiteral("http://ch.example:8123/"));
    EXPECT_EQ(e.get<QLineEdit>("leUser")->text(), QStringLiteral("ann"));
    EXPECT_EQ(e.get<QLineEdit>("lePassword")->text(), QStringLiteral("secret"));
    EXPECT_EQ(e.get<QLineEdit>("lePassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(e.get<QPlainTextEdit>("pteSQLCode")->toPlainText(), QStringLiteral("SELECT 2"));
    EXPECT_EQ(e.get<QSpinBox>("sbRowbuffer")->value(), 64);
    EXPECT_EQ(e.get<QSpinBox>("sbNRetry")->value(), 7);
    EXPECT_EQ(e.get<QComboBox>("cmbAuthenticate")->currentIndex(), 1);
    EXPECT_TRUE(e.get<QCheckBox>("cbDebug")->isChecked());
    EXPECT_FALSE(e.get<QCheckBox>("cbTrim")->isChecked());
    EXPECT_FALSE(e.get<QCheckBox>("cbRO")->isChecked());
    EXPECT_TRUE(e.get<QCheckBox>("cbNoWarning")->isChecked());
    EXPECT_EQ(sent.modified() + sent.properties(), 0);
    GlobalParameters parameters;
    parameters.passwordsInClear = true;
    // A second reader parsed from the same document and never shown in an editor; equal saved
    // texts mean that opening changed no stored setting.
    ClickHouseReader untouched(parseDocument(QString::fromUtf8(kConfigured)), &parameters);
    EXPECT_EQ(savedText(e.action), savedText(untouched));
    // The defaults show too (the form's retry count is replaced).
    Editor plain("<ClickHouse/>");
    // An empty document leaves the action at its defaults, and the editor must show those rather
    // than the value the form was designed with.
    EXPECT_EQ(plain.get<QSpinBox>("sbNRetry")->value(), 5);
    EXPECT_TRUE(plain.get<QCheckBox>("cbRO")->isChecked());
}

// Fixes the limits of what a user can choose. Other tests here use values outside them on purpose,
// such as a buffer size of 600 or a retry of -1.
TEST(ClickHouseReaderEditor, ItemsAndRangesOfTheForm)
{
    Editor e;
    auto* auth = e.get<QComboBox>("cmbAuthenticate");
    // An ASSERT, because the item texts below make sense only if both items exist.
    ASSERT_EQ(auth->count(), 2);
    // The typographic quotes are not ASCII, so the text is decoded from UTF-8.
    EXPECT_EQ(auth->itemText(0), QString::fromUtf8("Use \u2018X-ClickHouse-User\u2019 and \u2018X-ClickHouse-Key\u2019 headers"));
    EXPECT_EQ(auth->itemText(1), QStringLiteral("Use HTTP Basic Authentication"));
    EXPECT_EQ(e.get<QSpinBox>("sbRowbuffer")->minimum(), 1);
    // Buffers of up to 511 MB, as the run accepts.
    EXPECT_EQ(e.get<QSpinBox>("sbRowbuffer")->maximum(), 511);
    EXPECT_EQ(e.get<QSpinBox>("sbNRetry")->minimum(), 0);
    EXPECT_EQ(e.get<QSpinBox>("sbNRetry")->maximum(), 99);
    auto* tabs = e.get<QTabWidget>("tabWidget");
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Standard Parameters"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Advanced Parameters"));
}

// Each row of the table holds a name, the change made as a user would make it, a check of the
// stored field and the notification expected. The expected values build on the configured
// document: "e" typed after "ann" gives "anne", and "0" after "SELECT 2" gives "SELECT 20".
TEST(ClickHouseReaderEditor, EachChangeStoresItsFieldAndNotifies)
{
    // Each change must differ from the configured value, or a widget that stored nothing would
    // pass. The SQL text, retry, trim and readOnly expect Properties, the other fields Modified.
    const ChangeCase<Editor, ClickHouseReader> cases[] = {
        {"url", [](Editor& e) { type(e.get<QLineEdit>("leConnString"), "x"); },
         [](const ClickHouseReader& a) { return a.url == QLatin1String("http://ch.example:8123/x"); }, Notified::Modified},
        {"login", [](Editor& e) { type(e.get<QLineEdit>("leUser"), "e"); },
         [](const ClickHouseReader& a) { return a.login == QLatin1String("anne"); }, Notified::Modified},
        {"password", [](Editor& e) { type(e.get<QLineEdit>("lePassword"), "!"); },
         [](const ClickHouseReader& a) { return a.password == QLatin1String("secret!"); }, Notified::Modified},
        {"sql", [](Editor& e) { type(e.get<QPlainTextEdit>("pteSQLCode"), "0"); },
         [](const ClickHouseReader& a) { return a.sql == QLatin1String("SELECT 20"); }, Notified::Properties},
        {"bufferSize", [](Editor& e) { e.get<QSpinBox>("sbRowbuffer")->setValue(65); },
         [](const ClickHouseReader& a) { return a.bufferSize == 65; }, Notified::Modified},
        {"retry", [](Editor& e) { e.get<QSpinBox>("sbNRetry")->setValue(2); },
         [](const ClickHouseReader& a) { return a.retry == 2; }, Notified::Properties},
        {"authenMode", [](Editor& e) { e.get<QComboBox>("cmbAuthenticate")->setCurrentIndex(0); },
         [](const ClickHouseReader& a) { return a.authenMode == 0; }, Notified::Modified},
        {"debug", [](Editor& e) { click(e.get<QCheckBox>("cbDebug")); },
         [](const ClickHouseReader& a) { return !a.debug; }, Notified::Modified},
        {"trim", [](Editor& e) { click(e.get<QCheckBox>("cbTrim")); },
         [](const ClickHouseReader& a) { return a.trim; }, Notified::Properties},
        {"readOnly", [](Editor& e) { click(e.get<QCheckBox>("cbRO")); },
         [](const ClickHouseReader& a) { return a.readOnly; }, Notified::Properties},
        {"noWarning", [](Editor& e) { click(e.get<QCheckBox>("cbNoWarning")); },
         [](const ClickHouseReader& a) { return !a.noWarning; }, Notified::Modified},
    };
    expectEachChangeStoresAndNotifies(cases);
}

TEST(ClickHouseReaderEditor, CommittingUnchangedWidgetsSaysNothing)
{
    Editor e;
    // Created after the editor here, so only what the commit sends is counted.
    Notifications sent;
    e.widget->commitDisplayedProperties();
    EXPECT_EQ(sent.modified() + sent.properties(), 0);
    // A value outside what the user can choose shows as stored and stays.
    for (int stored : {0, 600}) {
        // 0 and 600 lie just outside or well above the range 1 to 511. A plain QSpinBox would
        // clamp them to 1 and 511, and the commit would then overwrite the stored number.
        Editor odd(QStringLiteral("<ClickHouse bufferSize='%1'/>").arg(stored).toUtf8().constData());
        EXPECT_EQ(odd.get<QSpinBox>("sbRowbuffer")->value(), stored);
        odd.widget->commitDisplayedProperties();
        // The commit must leave the odd value alone as long as the user has not touched the box.
        EXPECT_EQ(odd.action.bufferSize, stored);
    }
}

// The box starts checked. The first click clears trim and the second sets it again, so the stored
// value ends as it began.
TEST(ClickHouseReaderEditor, ClickingACheckedBoxStillStoresAndNotifies)
{
    Editor e("<ClickHouse trim='1'/>");
    Notifications sent;
    // A box the user clicks twice ends where it was, told twice.
    click(e.get<QCheckBox>("cbTrim"));
    click(e.get<QCheckBox>("cbTrim"));
    EXPECT_TRUE(e.action.trim);
    // Each click notifies by itself; comparing only the first and last state would give 0 instead
    // of 2.
    EXPECT_EQ(sent.properties(), 2);
}

TEST(ClickHouseReaderEditor, Pictures)
{
    // Makes no check of its own here; it hands the configured editor to the screenshot helper
    // under the widget's class name.
    Editor e;
    writeScreenshots(e.widget.get(), QStringLiteral("Interface_ActionSelectClickHouse"));
}

TEST(ClickHouseReaderEditor, OpeningAndClosingUntouchedChangesNothing)
{
    // The documents cover the defaults, a full configuration, and values the form does not offer:
    // a buffer of 600 or 0, a retry of -1, and authenMode 7 where the box has only the items 0 and
    // 1. None may be corrected just by opening and closing the editor.
    for (const char* document : {"<ClickHouse/>", kConfigured, "<ClickHouse bufferSize='600' retry='-1'/>",
                                 "<ClickHouse bufferSize='0' authenMode='7'/>"})
        expectUntouchedEditorKeepsDocument<ClickHouseReader, Interface_ActionSelectClickHouse>(document);
}
