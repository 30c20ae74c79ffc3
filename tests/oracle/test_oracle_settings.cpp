// Settings of the two Oracle actions: what documents load into, and the exact
// text they save.
#include "oracle/reader/oracle_reader.h"
#include "oracle/writer/oracle_writer.h"

#include "common/password_record.h"

#include "host/global_parameters.h"
#include "host/xml_node.h"
#include "host/xml_tools.h"

#include "support/action_documents.h"
#include "support/qt_printers.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The value of the attribute in a saved start tag (null when absent).
QString attributeOf(const QString& text, const QString& name)
{
    // The space before the name keeps a short name such as "ep" from matching the tail of a longer
    // one, and the "=" after it keeps "password" from matching "passwordc". Saved values have
    // their single quotes escaped, so the capture ends at the closing quote. The result is still
    // XML-escaped text.
    const QRegularExpressionMatch m = QRegularExpression(" " + name + "='([^']*)'").match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString withAttributeValue(QString text, const QString& name, const QString& value)
{
    // Masks a value that differs from save to save, so that the rest of the text can be compared
    // exactly. The text is taken by value, so the caller's copy stays as it was. An absent
    // attribute leaves the text unchanged.
    return text.replace(QRegularExpression(" " + name + "='[^']*'"), " " + name + "='" + value + "'");
}

// The password a protected record holds; fails the test when it is not one.
QString decodedRecord(const QString& base64)
{
    // The decoded bytes are reached through a pointer that is not freed here, so the tool has to
    // stay in scope until decodePassword has read them.
    XMLParserBase64Tool tool;
    int size = 0;
    const unsigned char* bytes = tool.decode(base64, &size);
    // EXPECT and not ASSERT: the fatal form returns without a value, which does not compile in a
    // function that returns a QString.
    EXPECT_GE(size, PasswordRecordMinSize) << base64.toStdString();
    // If decoding leaves this text untouched, the caller's comparison fails with a readable value
    // instead of an empty one that could pass for a real password.
    QString password = QStringLiteral("(not decoded)");
    EXPECT_EQ(decodePassword(bytes, size, password), PasswordDecoded) << base64.toStdString();
    return password;
}

// Both actions share the connection part of their element; these tables run
// for each of them.
struct ActionType {
    // Also used as the suffix of the test names, where googletest accepts only letters, digits and
    // underscores.
    const char* element;
    std::unique_ptr<ActionItem> (*make)(const XMLNode&, GlobalParameters*);
    // Casts down without a check, so it may only be given an action that came from make of the
    // same table entry.
    OciConnection& (*connection)(ActionItem&);
    // The saved text of a default action with the given connection attributes.
    QString (*defaultText)(const QString& connectionAttributes);
};

// A default reader still writes its SQL element, with an empty line between the tags. The
// connection attributes follow the version directly, and each given attribute must bring its own
// leading space.
const ActionType readerType{
    "OracleOCI",
    [](const XMLNode& n, GlobalParameters* p) -> std::unique_ptr<ActionItem> { return std::make_unique<OracleReader>(n, p); },
    [](ActionItem& a) -> OciConnection& { return static_cast<OracleReader&>(a).connection; },
    [](const QString& c) { return "<OracleOCI version='3.02'" + c + ">\n<SQL>\n\n</SQL>\n</OracleOCI>\n"; },
};

const ActionType writerType{
    "upsertOCI",
    [](const XMLNode& n, GlobalParameters* p) -> std::unique_ptr<ActionItem> { return std::make_unique<OracleWriter>(n, p); },
    [](ActionItem& a) -> OciConnection& { return static_cast<OracleWriter&>(a).connection; },
    [](const QString& c) {
        // The operation, the table and the two column lists are written even at their defaults.
        // The time columns and the statement are absent from the default text.
        return "<upsertOCI version='3.01'" + c +
               " operation='0' table=''>\n  <keyCols></keyCols>\n  <updateCols></updateCols>\n</upsertOCI>\n";
    },
};

// The parameter is a pointer to one of the two tables above, so a test body reaches the action
// only through its function pointers and holds for both elements.
class OracleConnectionSettings : public ::testing::TestWithParam<const ActionType*> {
protected:
    std::unique_ptr<ActionItem> load(const QString& attributes, GlobalParameters* parameters)
    {
        // Nothing separates the element name from the attributes, so a non-empty attribute text
        // must start with a space. Both placeholders are filled in one call, so a percent sign in
        // the attributes is not taken for another placeholder.
        return GetParam()->make(parseDocument(QString("<%1%2/>").arg(GetParam()->element, attributes)), parameters);
    }
    OciConnection& connectionOf(ActionItem& action) { return GetParam()->connection(action); }
};

// Loads connection attributes in any order and checks both the fields and the text saved from
// them. The saved order is fixed: connString, user, passwordc, rowBuffer. The first two are
// written even when empty, an empty password is left out, and so is a row buffer of 1000.
TEST_P(OracleConnectionSettings, ReadsAttributesAndWritesThemInOrder)
{
    const struct {
        const char* name;
        QString attributes;
        // The values after XML unescaping. When both password attributes are present, a non-empty
        // "password" is taken before "passwordc": p1 with p2 gives p1, but an empty one with p2
        // gives p2.
        QString connString, user, password;
        // Text that is not a number falls back to the default: 'many' loads as 1000 and is then
        // not written, while 1 and 50 are kept and written.
        int rowBuffer;
        QString written; // connection attributes as saved without global parameters
    } cases[] = {
        {"none", "", "", "", "", 1000, " connString='' user=''"},
        {"default row buffer", " rowBuffer='1000' connString='' user=''", "", "", "", 1000, " connString='' user=''"},
        {"all, out of order", " rowBuffer='50' password='tiger' user='scott' connString='db:1521/orcl'",
         "db:1521/orcl", "scott", "tiger", 50, " connString='db:1521/orcl' user='scott' passwordc='tiger' rowBuffer='50'"},
        {"row buffer 1", " rowBuffer='1'", "", "", "", 1, " connString='' user='' rowBuffer='1'"},
        {"unreadable row buffer", " rowBuffer='many'", "", "", "", 1000, " connString='' user=''"},
        {"clear password wins", " password='p1' passwordc='p2'", "", "", "p1", 1000, " connString='' user='' passwordc='p1'"},
        {"empty clear password", " password='' passwordc='p2'", "", "", "p2", 1000, " connString='' user='' passwordc='p2'"},
        {"specials", " connString=\"a'b&quot;c&lt;d&gt;e&amp;f\" user='&lt;u&gt;' password='p&apos;&amp;&quot;'",
         "a'b\"c<d>e&f", "<u>", "p'&\"", 1000,
         " connString='a&apos;b&quot;c&lt;d&gt;e&amp;f' user='&lt;u&gt;' passwordc='p&apos;&amp;&quot;'"},
        {"variables", " connString='${DB}' user='&gt;$(USER)' password='&gt;${PW}'", "${DB}", ">$(USER)", ">${PW}", 1000,
         " connString='${DB}' user='&gt;$(USER)' passwordc='&gt;${PW}'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without global parameters the password is stored as readable text, which makes the
        // expected output a fixed string.
        std::unique_ptr<ActionItem> action = load(c.attributes, nullptr);
        OciConnection& connection = connectionOf(*action);
        EXPECT_EQ(connection.connString, c.connString);
        EXPECT_EQ(connection.user, c.user);
        EXPECT_EQ(connection.password, c.password);
        EXPECT_EQ(connection.rowBuffer, c.rowBuffer);
        // The connection points back at the action that holds it. A copied or moved connection
        // that kept an old pointer would fail here.
        EXPECT_EQ(connection.owner, action.get());
        // Compares the whole element and not just the connection part, so a stray attribute or a
        // changed order fails as well.
        EXPECT_EQ(savedText(*action), GetParam()->defaultText(c.written));
    }
}

// Follows a password from memory into a protected record, into the saved text and back through a
// second load. The record's text cannot be predicted, so it is decoded for one check and masked
// for the other.
TEST_P(OracleConnectionSettings, PasswordIsWrittenProtectedWithGlobalParameters)
{
    GlobalParameters parameters;
    // Mixes both quote kinds, the XML special characters, a blank and a non-ASCII letter, so that
    // a loss in either the XML escaping or the record's encoding would show.
    const QString password = QString::fromUtf8("s3cr'\"<>&t \xC3\xA4");
    std::unique_ptr<ActionItem> action = load(" user='scott'", &parameters);
    // Set on the object after loading, so the first save depends only on the writing path and not
    // on how an attribute is read.
    connectionOf(*action).password = password;

    const QString text = savedText(*action);
    const QString record = attributeOf(text, "passwordc");
    // Stops the test here, because the checks below would otherwise report confusing follow-up
    // failures on a null record.
    ASSERT_FALSE(record.isNull()) << text.toStdString();
    // Looks for a piece of the password that has no XML special characters. Searching for the
    // whole password could miss it when it was written in clear but escaped.
    EXPECT_FALSE(record.contains("s3cr"));
    EXPECT_EQ(decodedRecord(record), password);
    // The password must not appear a second time under the attribute name that is read as clear
    // text.
    EXPECT_TRUE(attributeOf(text, "password").isNull());
    // With the record replaced by "#", the remaining text must equal the default element exactly,
    // so protection changes nothing but this one value.
    EXPECT_EQ(withAttributeValue(text, "passwordc", "#"), GetParam()->defaultText(" connString='' user='scott' passwordc='#'"));

    // Read back by a document with the same parameters.
    std::unique_ptr<ActionItem> loaded = GetParam()->make(parseDocument(text), &parameters);
    // The loading side has to get the same kind of parameters: with none, or with passwordsInClear
    // set, the record's own text would become the password.
    EXPECT_EQ(connectionOf(*loaded).password, password);
    // Each save makes a new record of the same password.
    const QString again = attributeOf(savedText(*loaded), "passwordc");
    // Only the decoded passwords are compared. Comparing the two record texts for equality would
    // be wrong, since a save does not have to repeat the earlier record.
    EXPECT_EQ(decodedRecord(again), password);
}

// Asked for in clear, the password goes into "password", which is read as
// clear text whatever the parameters, so the document logs in as saved.
TEST_P(OracleConnectionSettings, PasswordIsWrittenInClearWithoutProtection)
{
    GlobalParameters inClear;
    inClear.passwordsInClear = true;
    for (GlobalParameters* parameters : {&inClear, static_cast<GlobalParameters*>(nullptr)}) {
        SCOPED_TRACE(parameters ? "passwordsInClear" : "no global parameters");
        std::unique_ptr<ActionItem> action = load("", parameters);
        connectionOf(*action).password = "a'b<c&d";
        const QString text = savedText(*action);
        EXPECT_EQ(text, GetParam()->defaultText(parameters ? " connString='' user='' password='a&apos;b&lt;c&amp;d'"
                                                           : " connString='' user='' passwordc='a&apos;b&lt;c&amp;d'"));
        if (parameters) {
            GlobalParameters protect;
            EXPECT_EQ(connectionOf(*GetParam()->make(parseDocument(text), &protect)).password, QString("a'b<c&d"));
        }
        EXPECT_EQ(connectionOf(*GetParam()->make(parseDocument(text), parameters)).password, QString("a'b<c&d"));
    }
}

// A "passwordc" value is decoded only when global parameters exist, passwordsInClear is off and
// "ep" is not false. If one of these fails, the attribute's text is itself the password, even when
// it would decode.
TEST_P(OracleConnectionSettings, StoredPasswordIsReadByTheDocumentRules)
{
    // Left at its defaults, which is the state that protects passwords.
    GlobalParameters protect;
    GlobalParameters inClear;
    inClear.passwordsInClear = true;
    // Built once with the same encoding that a protected save uses, so the rows differ only in the
    // conditions around the record and not in its content.
    const QString record = QString::fromLatin1(encodePassword("hunter2").toBase64());
    const struct {
        const char* name;
        QString attributes;
        GlobalParameters* parameters;
        // With decoding on, text that is not a record gives an empty password and not the raw
        // text. The same text with ep='false' is kept as it stands.
        QString password;
    } cases[] = {
        {"record", " passwordc='" + record + "'", &protect, "hunter2"},
        {"record, ep false", " passwordc='" + record + "' ep='false'", &protect, record},
        {"record, ep 0", " passwordc='" + record + "' ep='0'", &protect, record},
        {"record, in clear", " passwordc='" + record + "'", &inClear, record},
        {"record, no parameters", " passwordc='" + record + "'", nullptr, record},
        {"plain text, ep false", " passwordc='tiger' ep='false'", &protect, "tiger"},
        {"not a record", " passwordc='tiger'", &protect, ""},
        {"clear attribute is never decoded", " password='" + record + "'", &protect, record},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ActionItem> action = load(c.attributes, c.parameters);
        EXPECT_EQ(connectionOf(*action).password, c.password);
        // "ep" is read, never written.
        EXPECT_TRUE(attributeOf(savedText(*action), "ep").isNull());
    }
    // A record that cannot be decoded leaves no password to write.
    EXPECT_EQ(savedText(*load(" passwordc='tiger'", &protect)), GetParam()->defaultText(" connString='' user=''"));
}

// Runs each test of the suite once per action. The tables are namespace-scope constants, so the
// stored pointers stay valid when the tests run later.
INSTANTIATE_TEST_SUITE_P(BothActions, OracleConnectionSettings, ::testing::Values(&readerType, &writerType),
                         [](const ::testing::TestParamInfo<const ActionType*>& info) {
                             // Names the runs after the element instead of a bare index, so a
                             // failure tells which action it belongs to.
                             return std::string(info.param->element);
                         });

// OracleOCI ----------------------------------------------------------------

std::unique_ptr<OracleReader> reader(const QString& text, GlobalParameters* parameters = nullptr)
{
    // With the default null parameters, passwords are stored in clear and newMode starts out true.
    // Tests that depend on either one pass their own parameters.
    return std::make_unique<OracleReader>(parseDocument(text), parameters);
}

// Fixes the reader's state when there is no element to read. The later tests that set single
// fields start from this same state.
TEST(OracleReaderSettings, EmptyNodeGivesDefaults)
{
    OracleReader action(XMLNode::emptyNode(), nullptr);
    EXPECT_EQ(action.connection.connString, QString(""));
    EXPECT_EQ(action.connection.user, QString(""));
    EXPECT_EQ(action.connection.password, QString(""));
    EXPECT_EQ(action.connection.rowBuffer, 1000);
    EXPECT_EQ(action.mode, 0);
    EXPECT_TRUE(action.trim);
    EXPECT_TRUE(action.newMode);
    EXPECT_EQ(action.dateFormat, 0);
    EXPECT_FALSE(action.numIsFloat);
    EXPECT_FALSE(action.debug);
    EXPECT_EQ(action.SQLCol, QString("sql"));
    // Qt compares a null string and an empty one as equal, so this line alone cannot tell them
    // apart; the null check below is needed too.
    EXPECT_EQ(action.SQL, QString(""));
    // An absent statement is an empty one, not a null one (which would skip preparing).
    EXPECT_FALSE(action.SQL.isNull());
    EXPECT_EQ(savedText(action), QString("<OracleOCI version='3.02' connString='' user=''>\n<SQL>\n\n</SQL>\n</OracleOCI>\n"));
}

// An explicit newMode attribute wins over the version. Without one, a document of version 3.02 or
// later starts with true and one of 3.01 or earlier with false; with no global parameters the
// version is not consulted and the default is true.
TEST(OracleReaderSettings, NewModeDefaultFollowsTheDocumentVersion)
{
    const struct {
        bool withParameters;
        double fileVersion;
        QString attributes;
        bool newMode;
    } cases[] = {
        {false, 0, "", true},       {true, 4.11, "", true},  {true, 3.02, "", true},
        {true, 3.01, "", false},    {true, 2.54, "", false}, {true, 2.0, " newMode='1'", true},
        {false, 0, " newMode='0'", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileVersion);
        // Declared before the action, so it is destroyed after it and the action's pointer does
        // not outlive its target.
        GlobalParameters parameters;
        parameters.fileVersion = c.fileVersion;
        std::unique_ptr<OracleReader> action =
            reader("<OracleOCI" + c.attributes + "/>", c.withParameters ? &parameters : nullptr);
        EXPECT_EQ(action->newMode, c.newMode);
    }
}

// Gives each setting a value other than its default, with the attributes in a different order from
// the saved one, so a setting that is skipped or mixed up with another shows up.
TEST(OracleReaderSettings, ReadsEverySetting)
{
    std::unique_ptr<OracleReader> action = reader(
        "<OracleOCI SQLCol='stmt' debug='1' numIsFloat='true' dateFormat='1' newMode='0' trim='no' mode='2'"
        " rowBuffer='7' connString='c' user='u' password='p'>\n"
        "<SQL>\n  SELECT a,\n\tb &lt; 'x&amp;y'\n  FROM t\n</SQL>\n</OracleOCI>");
    EXPECT_EQ(action->connection.connString, QString("c"));
    EXPECT_EQ(action->connection.user, QString("u"));
    EXPECT_EQ(action->connection.password, QString("p"));
    EXPECT_EQ(action->connection.rowBuffer, 7);
    EXPECT_EQ(action->mode, 2);
    // The flags accept words as well as digits: 'no' reads as false here, and 'true' as true for
    // numIsFloat.
    EXPECT_FALSE(action->trim);
    EXPECT_FALSE(action->newMode);
    EXPECT_EQ(action->dateFormat, 1);
    EXPECT_TRUE(action->numIsFloat);
    EXPECT_TRUE(action->debug);
    EXPECT_EQ(action->SQLCol, QString("stmt"));
    // One line break after the opening tag and one before the closing tag belong to the layout and
    // are dropped. The two leading blanks, the tab and the inner line breaks belong to the
    // statement and stay.
    EXPECT_EQ(action->SQL, QString("  SELECT a,\n\tb < 'x&y'\n  FROM t"));
}

// The saved version depends on the settings in use: debug gives 3.46, otherwise a mode other than
// 0 gives 3.15, otherwise newMode off gives 2.54, otherwise 3.02. So mode 1 with newMode off saves
// 3.15, and adding debug makes it 3.46.
TEST(OracleReaderSettings, SavesDocumentsByteForByte)
{
    // Begins with the bracket that closes the start tag, so an expected text is just the
    // attributes followed by this.
    const QString sqlEnd = ">\n<SQL>\nSELECT 1 FROM dual\n</SQL>\n</OracleOCI>\n";
    const struct {
        const char* name;
        // The old isSelect attribute is read but not written. When false it sets mode to 1
        // whatever mode says: mode='3' with isSelect='false' saves as mode='1'. When true it
        // changes nothing.
        QString document;
        // Settings at their defaults are left out, except connString and user. Inside the
        // statement, line breaks and tabs become character references, so "a,", a line break, a
        // tab and "b" save as a,&#xA;&#x9;b on one line.
        QString expected;
    } cases[] = {
        {"defaults given", "<OracleOCI mode='0' isSelect='1' trim='1' newMode='1' dateFormat='0' numIsFloat='0'"
                           " debug='0' SQLCol='sql' rowBuffer='1000'><SQL>SELECT 1 FROM dual</SQL></OracleOCI>",
         "<OracleOCI version='3.02' connString='' user=''" + sqlEnd},
        {"all non-defaults, out of order",
         "<OracleOCI SQLCol='stmt' debug='1' numIsFloat='1' dateFormat='1' trim='0' newMode='0' mode='2'"
         " rowBuffer='50' password='tiger' user='scott' connString='db/orcl'><SQL>SELECT 1 FROM dual</SQL></OracleOCI>",
         "<OracleOCI version='3.46' connString='db/orcl' user='scott' passwordc='tiger' rowBuffer='50' mode='2'"
         " newMode='0' trim='0' dateFormat='1' numIsFloat='1' debug='1' SQLCol='stmt'" + sqlEnd},
        {"statement without output", "<OracleOCI mode='1' newMode='0'><SQL>SELECT 1 FROM dual</SQL></OracleOCI>",
         "<OracleOCI version='3.15' connString='' user='' mode='1' newMode='0'" + sqlEnd},
        {"old mapping", "<OracleOCI newMode='0'><SQL>SELECT 1 FROM dual</SQL></OracleOCI>",
         "<OracleOCI version='2.54' connString='' user='' newMode='0'" + sqlEnd},
        {"debug wins over mode", "<OracleOCI debug='1' mode='1'><SQL>SELECT 1 FROM dual</SQL></OracleOCI>",
         "<OracleOCI version='3.46' connString='' user='' mode='1' debug='1'" + sqlEnd},
        {"isSelect false forces mode 1", "<OracleOCI isSelect='0'><SQL>SELECT 1 FROM dual</SQL></OracleOCI>",
         "<OracleOCI version='3.15' connString='' user='' mode='1'" + sqlEnd},
        {"isSelect false over mode 3", "<OracleOCI mode='3' isSelect='false'><SQL>SELECT 1 FROM dual</SQL></OracleOCI>",
         "<OracleOCI version='3.15' connString='' user='' mode='1'" + sqlEnd},
        {"mode 3", "<OracleOCI mode='3'><SQL>SELECT 1 FROM dual</SQL></OracleOCI>",
         "<OracleOCI version='3.15' connString='' user='' mode='3'" + sqlEnd},
        // Only 1 selects "date only"; another value keeps its meaning after a save.
        {"date format 2", "<OracleOCI dateFormat='2'><SQL>SELECT 1 FROM dual</SQL></OracleOCI>",
         "<OracleOCI version='3.02' connString='' user='' dateFormat='2'" + sqlEnd},
        {"special characters",
         "<OracleOCI SQLCol=\"c'&quot;&lt;&gt;&amp;\"><SQL>SELECT '&lt;a&gt;' || \"b\" &amp; c FROM t WHERE x > 1</SQL></OracleOCI>",
         "<OracleOCI version='3.02' connString='' user='' SQLCol='c&apos;&quot;&lt;&gt;&amp;'>\n<SQL>\n"
         "SELECT &apos;&lt;a&gt;&apos; || &quot;b&quot; &amp; c FROM t WHERE x &gt; 1\n</SQL>\n</OracleOCI>\n"},
        {"lines and blanks",
         "<OracleOCI>\n<SQL>\n  SELECT a,\n\tb\n  FROM t  \n</SQL>\n</OracleOCI>",
         "<OracleOCI version='3.02' connString='' user=''>\n<SQL>\n  SELECT a,&#xA;&#x9;b&#xA;  FROM t  \n</SQL>\n</OracleOCI>\n"},
        {"empty statement", "<OracleOCI><SQL></SQL></OracleOCI>",
         "<OracleOCI version='3.02' connString='' user=''>\n<SQL>\n\n</SQL>\n</OracleOCI>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<OracleReader> action = reader(c.document);
        const QString text = savedText(*action);
        // An exact comparison, because the order of attributes, the escaping and the line breaks
        // are all part of the saved format.
        EXPECT_EQ(text, c.expected);
        // Loading the saved text gives the same document again.
        EXPECT_EQ(savedText(*reader(text)), text);
    }
}

// The statement must come back character for character, including what looks like layout. A
// leading or trailing line break survives because it is saved as a reference, while only the plain
// breaks next to the tags are removed.
TEST(OracleReaderSettings, StatementsRoundTripExactly)
{
    // Covers the empty text, a lone blank, outer line breaks, carriage returns, the sequence that
    // ends a CDATA section, and a character that needs two UTF-16 units.
    const QString statements[] = {
        "", " ", "SELECT 1 FROM dual", "\nSELECT 1\n", "  SELECT 1  ", "\r\nSELECT\r\n 1",
        "SELECT ']]>' FROM dual", "BEGIN\n\tp('a''b', \"c\" < d & e > f);\nEND;\n\n",
        QString::fromUtf8("SELECT '\xC3\xA4\xF0\x9F\x98\x80' FROM dual"),
    };
    for (const QString& sql : statements) {
        SCOPED_TRACE(sql.toStdString());
        // The statement is set directly on a fresh action, so nothing has passed through the
        // parser before the first save.
        OracleReader action(XMLNode::emptyNode(), nullptr);
        action.SQL = sql;
        EXPECT_EQ(reader(savedText(action))->SQL, sql);
    }
}

// The SQL element and the closing tag stay at the left edge whatever the indent is, and the
// statement gets no added blanks.
TEST(OracleReaderSettings, IndentGoesBeforeTheStartTagOnly)
{
    OracleReader action(XMLNode::emptyNode(), nullptr);
    action.SQL = "SELECT 1";
    EXPECT_EQ(savedText(action, "    "),
              QString("    <OracleOCI version='3.02' connString='' user=''>\n<SQL>\nSELECT 1\n</SQL>\n</OracleOCI>\n"));
}

// upsertOCI ----------------------------------------------------------------

std::unique_ptr<OracleWriter> writer(const QString& text, GlobalParameters* parameters = nullptr)
{
    // The counterpart of the reader helper: null parameters mean that passwords are saved in
    // clear.
    return std::make_unique<OracleWriter>(parseDocument(text), parameters);
}

// What follows the attributes when no list or statement is set. It starts with the bracket that
// closes the start tag. Both column lists are written although empty; time columns and the
// statement appear only when they have content.
const char* const writerDefaultChildren = ">\n  <keyCols></keyCols>\n  <updateCols></updateCols>\n</upsertOCI>\n";

// Lists the values that the writer leaves out of a saved document. Changing one of them would
// change the meaning of documents already saved without that attribute.
TEST(OracleWriterSettings, EmptyNodeGivesDefaults)
{
    OracleWriter action(XMLNode::emptyNode(), nullptr);
    EXPECT_EQ(action.connection.connString, QString(""));
    EXPECT_EQ(action.connection.user, QString(""));
    EXPECT_EQ(action.connection.password, QString(""));
    EXPECT_EQ(action.connection.rowBuffer, 1000);
    EXPECT_EQ(action.operation, 0);
    EXPECT_EQ(action.table, QString(""));
    EXPECT_TRUE(action.keyCols.isEmpty());
    EXPECT_TRUE(action.updateCols.isEmpty());
    EXPECT_TRUE(action.timeCols.isEmpty());
    EXPECT_TRUE(action.writeAllColumns);
    EXPECT_TRUE(action.writeAllRows);
    EXPECT_EQ(action.testCol, QString(""));
    EXPECT_EQ(action.testValue, QString(""));
    EXPECT_EQ(action.statusName, QString("Oracle_Status_1"));
    EXPECT_EQ(action.errorMode, 0);
    EXPECT_TRUE(action.autoSQL);
    EXPECT_EQ(action.SQL, QString(""));
    EXPECT_EQ(action.dateFormat, QString("YYYYMMDD"));
    EXPECT_EQ(action.dateTimeFormat, QString("YYYYMMDD HH24:MI:SS"));
    EXPECT_EQ(action.timeFormat, QString("HH24:MI:SS"));
    EXPECT_EQ(action.minimumBind, 0);
    EXPECT_FALSE(action.allowStrangeChars);
    // One side is made a QString because two plain C strings cannot be joined with "+".
    EXPECT_EQ(savedText(action), "<upsertOCI version='3.01' connString='' user='' operation='0' table=''" +
                                 QString(writerDefaultChildren));
}

// Each setting differs from its default, so a value that was never read cannot pass by chance.
TEST(OracleWriterSettings, ReadsEverySetting)
{
    std::unique_ptr<OracleWriter> action = writer(
        "<upsertOCI connString='c' user='u' password='p' rowBuffer='1' operation='1' table=' T '"
        " writeAllColumns='0' writeAllRows='0' testCol='tc' testValue='tv' statusName='st' errorMode='1'"
        " autoSQL='0' dateFormat='DD' dateTimeFormat='DD HH' timeFormat='HH' minimumBind='64' allowStrangeChars='1'>\n"
        "  <keyCols><s>id</s><s>k2</s></keyCols>\n  <updateCols><s>name</s></updateCols>\n"
        "  <timeCols><s>t</s></timeCols>\n  <SQL>UPDATE x SET a=:1 WHERE b&lt;:2</SQL>\n</upsertOCI>");
    EXPECT_EQ(action->connection.connString, QString("c"));
    EXPECT_EQ(action->connection.user, QString("u"));
    EXPECT_EQ(action->connection.password, QString("p"));
    EXPECT_EQ(action->connection.rowBuffer, 1);
    EXPECT_EQ(action->operation, 1);
    // The blanks around the table name are kept; loading does not trim it.
    EXPECT_EQ(action->table, QString(" T "));
    EXPECT_EQ(action->keyCols, QStringList({"id", "k2"}));
    EXPECT_EQ(action->updateCols, QStringList({"name"}));
    EXPECT_EQ(action->timeCols, QStringList({"t"}));
    EXPECT_FALSE(action->writeAllColumns);
    EXPECT_FALSE(action->writeAllRows);
    EXPECT_EQ(action->testCol, QString("tc"));
    EXPECT_EQ(action->testValue, QString("tv"));
    EXPECT_EQ(action->statusName, QString("st"));
    EXPECT_EQ(action->errorMode, 1);
    EXPECT_FALSE(action->autoSQL);
    EXPECT_EQ(action->SQL, QString("UPDATE x SET a=:1 WHERE b<:2"));
    EXPECT_EQ(action->dateFormat, QString("DD"));
    EXPECT_EQ(action->dateTimeFormat, QString("DD HH"));
    EXPECT_EQ(action->timeFormat, QString("HH"));
    EXPECT_EQ(action->minimumBind, 64);
    EXPECT_TRUE(action->allowStrangeChars);
}

// Attributes and child elements may come in any order but are saved in one fixed order, with
// operation and table as the last attributes. The children follow as key, update and time columns
// and then the statement, even when the statement was read first.
TEST(OracleWriterSettings, SavesDocumentsByteForByte)
{
    // Left open at the end, so a case can add the attributes that differ from the default before
    // the operation.
    const QString defaultStart = "<upsertOCI version='3.01' connString='' user=''";
    const struct {
        const char* name;
        QString document;
        // In the statement only "&" and "<" are escaped in these cases, and line breaks and tabs
        // stay as typed, unlike in the reader's element. Attributes and list names also have
        // quotes and ">" escaped. An errorMode of 2 is saved as 1.
        QString expected;
    } cases[] = {
        {"defaults given",
         "<upsertOCI operation='0' table='T' writeAllColumns='1' writeAllRows='1' testCol='' testValue=''"
         " statusName='Oracle_Status_1' errorMode='0' autoSQL='1' dateFormat='YYYYMMDD'"
         " dateTimeFormat='YYYYMMDD HH24:MI:SS' timeFormat='HH24:MI:SS' minimumBind='0' allowStrangeChars='0'"
         " rowBuffer='1000'><keyCols/><updateCols></updateCols><timeCols/><SQL></SQL></upsertOCI>",
         defaultStart + " operation='0' table='T'" + writerDefaultChildren},
        {"all non-defaults, out of order",
         "<upsertOCI table='EMP' operation='1' errorMode='1' timeFormat='HH' dateTimeFormat='DD HH' dateFormat='DD'"
         " minimumBind='64' autoSQL='0' testValue='yes' testCol='flag' writeAllColumns='0' writeAllRows='0'"
         " statusName='st' allowStrangeChars='1' rowBuffer='10' password='pw' user='scott' connString='db'>"
         "<SQL>UPDATE EMP SET a=:1</SQL><timeCols><s>t</s></timeCols><updateCols><s>a</s></updateCols>"
         "<keyCols><s>id</s></keyCols></upsertOCI>",
         "<upsertOCI version='3.01' connString='db' user='scott' passwordc='pw' rowBuffer='10' allowStrangeChars='1'"
         " statusName='st' writeAllRows='0' writeAllColumns='0' testCol='flag' testValue='yes' autoSQL='0'"
         " minimumBind='64' dateFormat='DD' dateTimeFormat='DD HH' timeFormat='HH' errorMode='1' operation='1'"
         " table='EMP'>\n  <keyCols><s>id</s></keyCols>\n  <updateCols><s>a</s></updateCols>\n"
         "  <timeCols><s>t</s></timeCols>\n  <SQL>UPDATE EMP SET a=:1</SQL>\n</upsertOCI>\n"},
        {"table kept as typed", "<upsertOCI operation='2' table=' S.T '/>",
         defaultStart + " operation='2' table=' S.T '" + writerDefaultChildren},
        {"any error mode but 0 is 1", "<upsertOCI errorMode='2'/>",
         defaultStart + " errorMode='1' operation='0' table=''" + writerDefaultChildren},
        {"special characters in attributes",
         "<upsertOCI table=\"a'b&quot;&lt;&gt;&amp;\" statusName='&lt;s&gt;' testCol='&amp;' testValue=\"'\""
         " dateFormat='&quot;DD&quot;' dateTimeFormat='D&lt;H' timeFormat='H&gt;M'/>",
         defaultStart + " statusName='&lt;s&gt;' testCol='&amp;' testValue='&apos;' dateFormat='&quot;DD&quot;'"
                        " dateTimeFormat='D&lt;H' timeFormat='H&gt;M' operation='0' table='a&apos;b&quot;&lt;&gt;&amp;'" +
             writerDefaultChildren},
        {"lists with empty names, commas and specials",
         "<upsertOCI><keyCols><s>id</s><s></s><s>a,b</s><s> x </s><s>q'\"&lt;&gt;&amp;</s></keyCols>"
         "<updateCols><s>&gt;${COLS}</s></updateCols><timeCols><s/></timeCols></upsertOCI>",
         defaultStart + " operation='0' table=''>\n  <keyCols><s>id</s><s></s><s>a,b</s><s> x </s>"
                        "<s>q&apos;&quot;&lt;&gt;&amp;</s></keyCols>\n  <updateCols><s>&gt;${COLS}</s></updateCols>\n"
                        "  <timeCols><s></s></timeCols>\n</upsertOCI>\n"},
        {"statement: only & and < escaped",
         "<upsertOCI autoSQL='0'><SQL>UPDATE t SET a = 'x&amp;y', q = \"z\" WHERE b &lt; 2 AND c > 3</SQL></upsertOCI>",
         defaultStart + " autoSQL='0' operation='0' table=''>\n  <keyCols></keyCols>\n  <updateCols></updateCols>\n"
                        "  <SQL>UPDATE t SET a = 'x&amp;y', q = \"z\" WHERE b &lt; 2 AND c > 3</SQL>\n</upsertOCI>\n"},
        {"statement on lines", "<upsertOCI><SQL>UPDATE t\n\tSET a=:1\n  WHERE b=:2</SQL></upsertOCI>",
         defaultStart + " operation='0' table=''>\n  <keyCols></keyCols>\n  <updateCols></updateCols>\n"
                        "  <SQL>UPDATE t\n\tSET a=:1\n  WHERE b=:2</SQL>\n</upsertOCI>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<OracleWriter> action = writer(c.document);
        const QString text = savedText(*action);
        EXPECT_EQ(text, c.expected);
        // Saving what was just saved must change nothing, so opening and storing a document
        // repeatedly does not make it drift.
        EXPECT_EQ(savedText(*writer(text)), text);
    }
}

// A list without names and a list holding one empty name are different values: the first saves as
// an empty element, the second with one empty <s> inside it. Commas and line breaks are ordinary
// characters in a name.
TEST(OracleWriterSettings, ListsRoundTrip)
{
    const QStringList lists[] = {
        {},
        {""},
        {"", ""},
        {"a,b", "c"},
        {" blank ", "\ttab", "line\nbreak"},
        {"q'\"<>&", ">${KEYS}"},
        {QString::fromUtf8("\xC3\xA4\xF0\x9F\x98\x80")},
    };
    for (const QStringList& list : lists) {
        SCOPED_TRACE(list.join('|').toStdString());
        OracleWriter action(XMLNode::emptyNode(), nullptr);
        // The same list goes into all three fields, because each has its own element and could
        // lose names on its own.
        action.keyCols = list;
        action.updateCols = list;
        action.timeCols = list;
        std::unique_ptr<OracleWriter> loaded = writer(savedText(action));
        EXPECT_EQ(loaded->keyCols, list);
        EXPECT_EQ(loaded->updateCols, list);
        EXPECT_EQ(loaded->timeCols, list);
    }
}

// Plain text in an element cannot carry everything a statement may hold. A carriage return is
// written as a reference, since an XML parser would otherwise turn CR LF into LF, and ">" is
// escaped only where it would complete "]]>".
TEST(OracleWriterSettings, StatementsThatXmlCannotHoldAsTypedStillLoad)
{
    const struct {
        QString sql;
        QString element;  // as saved
        // Equal to the typed statement except for the control character U+0001, which XML 1.0 does
        // not allow: it is saved as U+FFFD and stays that way after loading.
        QString loaded;
    } cases[] = {
        {"SELECT ']]>' FROM dual", "<SQL>SELECT ']]&gt;' FROM dual</SQL>", "SELECT ']]>' FROM dual"},
        {"a]>b]]c>", "<SQL>a]>b]]c></SQL>", "a]>b]]c>"},
        {"a\r\nb", "<SQL>a&#xD;\nb</SQL>", "a\r\nb"},
        {QString("a") + QChar(1) + "b", QString::fromUtf8("<SQL>a\xEF\xBF\xBD" "b</SQL>"), QString::fromUtf8("a\xEF\xBF\xBD" "b")},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), QString::fromUtf8("<SQL>\xF0\x9F\x98\x80</SQL>"), QString::fromUtf8("\xF0\x9F\x98\x80")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        OracleWriter action(XMLNode::emptyNode(), nullptr);
        action.SQL = c.sql;
        const QString text = savedText(action);
        // Includes the two-blank indent and the closing tag, which also proves that the statement
        // is the last child and has a line break on each side.
        EXPECT_TRUE(text.contains("\n  " + c.element + "\n</upsertOCI>\n")) << text.toStdString();
        EXPECT_EQ(writer(text)->SQL, c.loaded);
    }
}

// Only the start tag moves. The children keep their own two blanks, and the closing tag stays at
// the left edge.
TEST(OracleWriterSettings, IndentGoesBeforeTheStartTagOnly)
{
    OracleWriter action(XMLNode::emptyNode(), nullptr);
    EXPECT_EQ(savedText(action, "\t"),
              "\t<upsertOCI version='3.01' connString='' user='' operation='0' table=''" + QString(writerDefaultChildren));
}

// Copies an action through clone and checks that the copy is complete and stands on its own, while
// still using the same global parameters.
TEST(OracleWriterSettings, SavedWithPasswordLoadsBackTheSameSettings)
{
    GlobalParameters parameters;
    std::unique_ptr<OracleWriter> action = writer(
        "<upsertOCI connString='db' user='scott' password='t&amp;ger' operation='1' table='T' writeAllColumns='0'>"
        "<keyCols><s>id</s></keyCols><updateCols><s>a</s><s>b</s></updateCols></upsertOCI>",
        &parameters);
    // clone returns a bare pointer that the caller has to delete, so it is wrapped at once and is
    // freed even when an assertion ends the test early.
    std::unique_ptr<ActionItem> copy(action->clone());
    ASSERT_TRUE(copy);
    auto* loaded = dynamic_cast<OracleWriter*>(copy.get());
    ASSERT_TRUE(loaded);
    // The parameters are shared by address, so they have to outlive both the original and the
    // copy.
    EXPECT_EQ(loaded->globalParameters, &parameters);
    EXPECT_EQ(loaded->connection.password, QString("t&ger"));
    // The copy's connection must point at the copy. Pointing at the original would leave a
    // dangling pointer once the original is gone.
    EXPECT_EQ(loaded->connection.owner, loaded);
    EXPECT_EQ(loaded->keyCols, QStringList({"id"}));
    EXPECT_EQ(loaded->updateCols, QStringList({"a", "b"}));
    const QString first = savedText(*action);
    const QString second = savedText(*loaded);
    // Both saves protect the password and may produce different records, so the record is masked
    // on both sides and everything else must be equal.
    EXPECT_EQ(withAttributeValue(second, "passwordc", "#"), withAttributeValue(first, "passwordc", "#"));
}

} // namespace
