// What every connector's editor shares: the password field shows its text
// only while it is an expression, and activating the invitation link runs
// the components' installer; one typed test, each editor with its own table.
#include "support/editor_probe.h"

#include "clickhouse/reader/clickhouse_reader.h"
#include "clickhouse/writer/clickhouse_writer.h"
#include "clickhouse/editor/interface_action_insert_clickhouse.h"
#include "clickhouse/editor/interface_action_select_clickhouse.h"
#include "oracle/editor/interface_action_oci.h"
#include "oracle/editor/interface_action_upsert_oracle.h"
#include "oracle/reader/oracle_reader.h"
#include "oracle/writer/oracle_writer.h"
#include "postgres/editor/interface_action_postgre.h"
#include "postgres/editor/interface_action_upsert_postgre.h"
#include "postgres/libpq_client_probe.h"
#include "postgres/reader/postgres_reader.h"
#include "postgres/writer/postgres_writer.h"

#include "widgets/components_plan.h"
#include "widgets/installer_messages.h"

#include <QLabel>
#include <QLineEdit>
#include <string>
#include <vector>

using namespace editorprobe;

namespace {

// A key the user presses in the password field, then what the field shows
// and what the action holds.
struct EchoStep {
    // Names the step in the failure output through SCOPED_TRACE, since one loop checks every step
    // of a table.
    const char* guards;
    // The key goes in before the text. With 0 no key is pressed, and an empty text sends no key
    // clicks either, so a step with both only looks at the field as the document left it.
    int key;          // pressed, or 0
    const char* text; // typed after it, or ""
    QLineEdit::EchoMode echo;
    // Compared with the action's own member, not with the field, so it also proves that the edit
    // has reached the action.
    const char* stored; // nullptr: not looked at
};

// What activating the invitation shows: the installer's message titled so,
// and the label's text when the editor words it itself.
struct Invitation {
    const char* title;
    const char* messageStart; // nullptr: not looked at
    QString (*labelText)();   // nullptr: not looked at
};

// The steps build on one another, so their order matters. The field starts as ">${PW}" with the
// caret at the start; Delete takes the ">" away and leaves "${PW}", and typing ">" puts it back in
// front.
const EchoStep kExpressionSteps[] = {
    {"an expression reads in clear", 0, "", QLineEdit::Normal, nullptr},
    {"no longer an expression it is hidden", Qt::Key_Delete, "", QLineEdit::Password, "${PW}"},
    {"an expression again it reads in clear", 0, ">", QLineEdit::Normal, ">${PW}"},
};

// One editor's table: its document with a password, the steps in the
// password field and what its invitation shows.
struct Table {
    // The documents are XML, so "&gt;" in the password attribute stands for ">", the character
    // that makes the password an expression.
    const char* document;
    std::vector<EchoStep> echo;
    std::vector<Invitation> invitation;
};

// A tag type that ties an action to its widget and is never instantiated as an object. The two
// static members are only declared here; each editor defines its own below, and one in the type
// list without them would not link.
template <typename A, typename W>
struct Kind {
    using Action = A;
    using Widget = W;
    static const char* const name;
    static const Table table;
};

using ClickHouseReaderEditor = Kind<ClickHouseReader, Interface_ActionSelectClickHouse>;
using ClickHouseWriterEditor = Kind<ClickHouseWriter, Interface_ActionInsertClickHouse>;
using OracleReaderEditor = Kind<OracleReader, Interface_ActionOCI>;
using OracleWriterEditor = Kind<OracleWriter, Interface_ActionUpsertOracle>;
using PostgresReaderEditor = Kind<PostgresReader, Interface_ActionPostgre>;
using PostgresWriterEditor = Kind<PostgresWriter, Interface_actionUpsertPostgre>;

// Must stay above the tables that copy it: objects of one source file are initialised in the order
// of their definitions, and a table placed earlier would copy a vector that is not yet
// constructed.
const std::vector<EchoStep> kAllExpressionSteps(std::begin(kExpressionSteps), std::end(kExpressionSteps));
const Invitation kOciInvitation{"Downloading OCI Components", nullptr, nullptr};

template <>
const char* const ClickHouseReaderEditor::name = "ClickHouseReaderEditor";
// With an empty invitation list the loop of the invitation test runs no rounds for this editor.
template <>
const Table ClickHouseReaderEditor::table{"<ClickHouse password='&gt;${PW}' ep='0'/>", kAllExpressionSteps, {}};
template <>
const char* const ClickHouseWriterEditor::name = "ClickHouseWriterEditor";
template <>
const Table ClickHouseWriterEditor::table{
    "<upsertClickHouse password='&gt;${PW}' ep='0'/>", {kExpressionSteps[0], kExpressionSteps[1]}, {}};
template <>
const char* const OracleReaderEditor::name = "OracleReaderEditor";
template <>
const Table OracleReaderEditor::table{"<OracleOCI password='&gt;${PW}'/>", kAllExpressionSteps, {kOciInvitation}};
template <>
const char* const OracleWriterEditor::name = "OracleWriterEditor";
// The password here is plain text behind the ">", so after Delete the action must hold "pw" and
// the shared second step, which expects "${PW}", cannot be used.
template <>
const Table OracleWriterEditor::table{
    "<upsertOCI password='&gt;pw'/>",
    {kExpressionSteps[0], {"no longer an expression it is hidden", Qt::Key_Delete, "", QLineEdit::Password, "pw"}},
    {kOciInvitation}};
template <>
const char* const PostgresReaderEditor::name = "PostgresReaderEditor";
// The last step repeats the shared one but looks only at the echo mode, as its stored value is
// nullptr.
template <>
const Table PostgresReaderEditor::table{
    "<Postgres password='&gt;${PW}' ep='0'/>",
    {kExpressionSteps[0], kExpressionSteps[1], {"an expression again it reads in clear", 0, ">", QLineEdit::Normal, nullptr}},
    {{"Downloading PostgreSQL Components", "ERROR: PostgreSQL Components are not installed.", nullptr}}};
template <>
const char* const PostgresWriterEditor::name = "PostgresWriterEditor";
// There is no password and there are no echo steps, so the password test only finds and focuses
// the field. The lambda captures nothing and so converts to the plain function pointer; it runs
// when the test compares the label, not while the tables are initialised.
template <>
const Table PostgresWriterEditor::table{
    "<upsertPostgre/>", {}, {{"Downloading PostgreSQL Components", nullptr, [] { return postgresInvitationText(libpqClientUsable); }}}};

// The password as the action holds it.
template <typename Action>
QString passwordOf(const Action& a)
{
    // Serves the actions that hold the password directly as a member.
    return a.password;
}
// For an equal match a plain function is preferred to a template, so the two Oracle actions come
// here and to the next overload; their password sits inside the connection.
QString passwordOf(const OracleReader& a) { return a.connection.password; }
QString passwordOf(const OracleWriter& a) { return a.connection.password; }

// Holds no editor itself, only the type to build one, so each test decides when its editor is
// created and can make several.
template <typename K>
class EditorFields : public ::testing::Test {
protected:
    using Editor = EditorUnderTest<typename K::Action, typename K::Widget>;
};

using Editors = ::testing::Types<ClickHouseReaderEditor, ClickHouseWriterEditor, OracleReaderEditor,
                                 OracleWriterEditor, PostgresReaderEditor, PostgresWriterEditor>;
// Puts the editor's name into the test names in place of the type's index, which is why the index
// is ignored.
struct EditorName {
    template <typename K>
    static std::string GetName(int) { return K::name; }
};
TYPED_TEST_SUITE(EditorFields, Editors, EditorName);

} // namespace

TYPED_TEST(EditorFields, PasswordShowsInClearOnlyAsAnExpression)
{
    typename TestFixture::Editor e(TypeParam::table.document);
    auto* password = e.template get<QLineEdit>("lePassword");
    ASSERT_NE(password, nullptr);
    password->setFocus();
    // The caret has to stand before the ">" so that Delete removes that character and later typing
    // goes in front of the rest.
    QTest::keyClick(password, Qt::Key_Home);
    for (const EchoStep& step : TypeParam::table.echo) {
        SCOPED_TRACE(step.guards);
        if (step.key)
            QTest::keyClick(password, Qt::Key(step.key));
        QTest::keyClicks(password, QString::fromUtf8(step.text));
        EXPECT_EQ(password->echoMode(), step.echo);
        if (step.stored) {
            EXPECT_EQ(passwordOf(e.action), QString::fromUtf8(step.stored));
        }
    }
}

// Whatever the link says, the installer runs over the editor.
TYPED_TEST(EditorFields, ActivatingTheInvitationRunsTheInstaller)
{
    for (const Invitation& expected : TypeParam::table.invitation) {
        SCOPED_TRACE(expected.title);
        struct Shown {
            QWidget* parent;
            QString title;
            QString text;
        };
        QVector<Shown> shown;
        setInstallerMessageHook(
            [&shown](QWidget* parent, InstallerMessageKind, const QString& title, const QString& text) {
                shown.append({parent, title, text});
            });
        typename TestFixture::Editor e(TypeParam::table.document);
        auto* label = e.template get<QLabel>("labelDownload");
        ASSERT_NE(label, nullptr);
        if (expected.labelText) {
            EXPECT_EQ(label->text(), expected.labelText());
        }
        QMetaObject::invokeMethod(label, "linkActivated", Q_ARG(QString, QStringLiteral("elsewhere")));
        setInstallerMessageHook(nullptr);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].parent, e.widget.get());
        EXPECT_EQ(shown[0].title, QString::fromUtf8(expected.title));
        if (expected.messageStart) {
            EXPECT_TRUE(shown[0].text.startsWith(QString::fromUtf8(expected.messageStart))) << shown[0].text.toStdString();
        }
    }
}
