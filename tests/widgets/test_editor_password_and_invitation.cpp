// What every connector's editor shares: the password field shows its text
// only while it is an expression, and activating the invitation link runs
// the components' installer; one typed test, each editor with its own table.
#include "support/editor_probe.h"

#include "clickhouse/clickhouse_reader.h"
#include "clickhouse/clickhouse_writer.h"
#include "clickhouse/editor/interface_action_insert_clickhouse.h"
#include "clickhouse/editor/interface_action_select_clickhouse.h"
#include "oracle/editor/interface_action_oci.h"
#include "oracle/editor/interface_action_upsert_oracle.h"
#include "oracle/oracle_reader.h"
#include "oracle/oracle_writer.h"
#include "postgres/editor/interface_action_postgre.h"
#include "postgres/editor/interface_action_upsert_postgre.h"
#include "postgres/libpq_client_probe.h"
#include "postgres/postgres_reader.h"
#include "postgres/postgres_writer.h"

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
    const char* guards;
    int key;          // pressed, or 0
    const char* text; // typed after it, or ""
    QLineEdit::EchoMode echo;
    const char* stored; // nullptr: not looked at
};

// What activating the invitation shows: the installer's message titled so,
// and the label's text when the editor words it itself.
struct Invitation {
    const char* title;
    const char* messageStart; // nullptr: not looked at
    QString labelText;        // empty: not looked at
};

const EchoStep kExpressionSteps[] = {
    {"an expression reads in clear", 0, "", QLineEdit::Normal, nullptr},
    {"no longer an expression it is hidden", Qt::Key_Delete, "", QLineEdit::Password, "${PW}"},
    {"an expression again it reads in clear", 0, ">", QLineEdit::Normal, ">${PW}"},
};

struct ClickHouseReaderEditor {
    static constexpr const char* name = "ClickHouseReaderEditor";
    using Action = ClickHouseReader;
    using Widget = Interface_ActionSelectClickHouse;
    static constexpr const char* document = "<ClickHouse password='&gt;${PW}' ep='0'/>";
    static QString password(const Action& a) { return a.password; }
    static std::vector<EchoStep> echo() { return {std::begin(kExpressionSteps), std::end(kExpressionSteps)}; }
    static std::vector<Invitation> invitation() { return {}; }
};

struct ClickHouseWriterEditor {
    static constexpr const char* name = "ClickHouseWriterEditor";
    using Action = ClickHouseWriter;
    using Widget = Interface_ActionInsertClickHouse;
    static constexpr const char* document = "<upsertClickHouse password='&gt;${PW}' ep='0'/>";
    static QString password(const Action& a) { return a.password; }
    static std::vector<EchoStep> echo() { return {kExpressionSteps[0], kExpressionSteps[1]}; }
    static std::vector<Invitation> invitation() { return {}; }
};

struct OracleReaderEditor {
    static constexpr const char* name = "OracleReaderEditor";
    using Action = OracleReader;
    using Widget = Interface_ActionOCI;
    static constexpr const char* document = "<OracleOCI password='&gt;${PW}'/>";
    static QString password(const Action& a) { return a.connection.password; }
    static std::vector<EchoStep> echo() { return {std::begin(kExpressionSteps), std::end(kExpressionSteps)}; }
    static std::vector<Invitation> invitation() { return {{"Downloading OCI Components", nullptr, QString()}}; }
};

struct OracleWriterEditor {
    static constexpr const char* name = "OracleWriterEditor";
    using Action = OracleWriter;
    using Widget = Interface_ActionUpsertOracle;
    static constexpr const char* document = "<upsertOCI password='&gt;pw'/>";
    static QString password(const Action& a) { return a.connection.password; }
    static std::vector<EchoStep> echo()
    {
        return {kExpressionSteps[0], {"no longer an expression it is hidden", Qt::Key_Delete, "", QLineEdit::Password, "pw"}};
    }
    static std::vector<Invitation> invitation() { return {{"Downloading OCI Components", nullptr, QString()}}; }
};

struct PostgresReaderEditor {
    static constexpr const char* name = "PostgresReaderEditor";
    using Action = PostgresReader;
    using Widget = Interface_ActionPostgre;
    static constexpr const char* document = "<Postgres password='&gt;${PW}' ep='0'/>";
    static QString password(const Action& a) { return a.password; }
    static std::vector<EchoStep> echo()
    {
        return {kExpressionSteps[0], kExpressionSteps[1],
                {"an expression again it reads in clear", 0, ">", QLineEdit::Normal, nullptr}};
    }
    static std::vector<Invitation> invitation()
    {
        return {{"Downloading PostgreSQL Components", "ERROR: PostgreSQL Components are not installed.", QString()}};
    }
};

struct PostgresWriterEditor {
    static constexpr const char* name = "PostgresWriterEditor";
    using Action = PostgresWriter;
    using Widget = Interface_actionUpsertPostgre;
    static constexpr const char* document = "<upsertPostgre/>";
    static QString password(const Action& a) { return a.password; }
    static std::vector<EchoStep> echo() { return {}; }
    static std::vector<Invitation> invitation()
    {
        return {{"Downloading PostgreSQL Components", nullptr, postgresInvitationText(libpqClientUsable)}};
    }
};

template <typename Kind>
class EditorFields : public ::testing::Test {
protected:
    using Editor = EditorUnderTest<typename Kind::Action, typename Kind::Widget>;
};

using Editors = ::testing::Types<ClickHouseReaderEditor, ClickHouseWriterEditor, OracleReaderEditor,
                                 OracleWriterEditor, PostgresReaderEditor, PostgresWriterEditor>;
struct EditorName {
    template <typename Kind>
    static std::string GetName(int) { return Kind::name; }
};
TYPED_TEST_SUITE(EditorFields, Editors, EditorName);

} // namespace

TYPED_TEST(EditorFields, PasswordShowsInClearOnlyAsAnExpression)
{
    typename TestFixture::Editor e(TypeParam::document);
    auto* password = e.template get<QLineEdit>("lePassword");
    ASSERT_NE(password, nullptr);
    password->setFocus();
    QTest::keyClick(password, Qt::Key_Home);
    for (const EchoStep& step : TypeParam::echo()) {
        SCOPED_TRACE(step.guards);
        if (step.key)
            QTest::keyClick(password, Qt::Key(step.key));
        QTest::keyClicks(password, QString::fromUtf8(step.text));
        EXPECT_EQ(password->echoMode(), step.echo);
        if (step.stored)
            EXPECT_EQ(TypeParam::password(e.action), QString::fromUtf8(step.stored));
    }
}

// Whatever the link says, the installer runs over the editor.
TYPED_TEST(EditorFields, ActivatingTheInvitationRunsTheInstaller)
{
    for (const Invitation& expected : TypeParam::invitation()) {
        SCOPED_TRACE(expected.title);
        struct Shown {
            QWidget* parent;
            QString title;
            QString text;
        };
        QVector<Shown> shown;
        setInstallerMessageHook([&shown](QWidget* parent, const QString& title, const QString& text) {
            shown.append({parent, title, text});
        });
        typename TestFixture::Editor e(TypeParam::document);
        auto* label = e.template get<QLabel>("labelDownload");
        ASSERT_NE(label, nullptr);
        if (!expected.labelText.isEmpty())
            EXPECT_EQ(label->text(), expected.labelText);
        QMetaObject::invokeMethod(label, "linkActivated", Q_ARG(QString, QStringLiteral("elsewhere")));
        setInstallerMessageHook(nullptr);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].parent, e.widget.get());
        EXPECT_EQ(shown[0].title, QString::fromUtf8(expected.title));
        if (expected.messageStart)
            EXPECT_TRUE(shown[0].text.startsWith(QString::fromUtf8(expected.messageStart))) << shown[0].text.toStdString();
    }
}
