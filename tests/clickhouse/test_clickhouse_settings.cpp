// Settings of the two ClickHouse actions: what documents load into, and the
// exact text they save.
#include "clickhouse/reader/clickhouse_reader.h"
#include "clickhouse/writer/clickhouse_writer.h"

#include "common/password_record.h"

#include "host/global_parameters.h"
#include "host/xml_node.h"

#include "support/action_documents.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// The password attribute of a saved text, as written.
QString passwordAttribute(const QString& text)
{
    // The blank and the opening quote are part of the search text, so only an attribute written
    // exactly this way matches, not a longer name that ends in password.
    const int at = text.indexOf(QStringLiteral(" password='"));
    // A text without the attribute gives a null string, which the isEmpty check in the reader's
    // protected password test would report.
    if (at < 0)
        return QString();
    // 11 is the length of the search text: one blank, eight letters, the equals sign and the
    // quote.
    const int start = at + 11;
    // The first apostrophe after the start closes the value, because an apostrophe inside it is
    // saved as an entity. Entities are returned undecoded, so callers compare with the escaped
    // form.
    return text.mid(start, text.indexOf(QLatin1Char('\''), start) - start);
}

// Undoes the two layers of a protected password, base64 outside and the password record inside, so
// that tests can check the content without fixing the encoded text.
QString decoded(const QString& base64)
{
    const QByteArray bytes = QByteArray::fromBase64(base64.toLatin1());
    // Starts from a text that no test uses as a password, so a decode that reports success but
    // writes nothing still fails the caller's comparison.
    QString password = QStringLiteral("unchanged");
    // EXPECT rather than ASSERT, since GoogleTest's ASSERT macros return without a value and
    // cannot be used in a function that returns a string.
    EXPECT_EQ(decodePassword(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size(), password), 0);
    return password;
}

// ---------------------------------------------------------------- reader

TEST(ClickHouseReaderSettings, EmptyNodeGivesTheDefaults)
{
    ClickHouseReader r(XMLNode::emptyNode(), nullptr);
    EXPECT_EQ(r.url, QStringLiteral("http://localhost:8123"));
    EXPECT_TRUE(r.login.isEmpty());
    EXPECT_TRUE(r.password.isEmpty());
    EXPECT_TRUE(r.sql.isEmpty());
    // QString tells null from empty and isEmpty holds for both, so this second check is what pins
    // an empty, non-null statement.
    EXPECT_FALSE(r.sql.isNull());
    EXPECT_EQ(r.bufferSize, 10);
    EXPECT_EQ(r.retry, 5);
    EXPECT_EQ(r.authenMode, 0);
    EXPECT_FALSE(r.debug);
    EXPECT_TRUE(r.trim);
    EXPECT_TRUE(r.readOnly);
    EXPECT_FALSE(r.noWarning);
    EXPECT_EQ(r.operation, 0);
    EXPECT_TRUE(r.col.isEmpty());
}

// One row of the save table: change is applied to a reader with default settings, expected is the
// rest of the saved text, and what names the row when it fails.
struct ReaderCase {
    const char* what;
    std::function<void(ClickHouseReader&)> change;
    QString expected; // after the start tag's version
};

TEST(ClickHouseReaderSettings, SavesExactlyTheChangedSettingsInOrder)
{
    // The expected texts fix two rules: a setting that equals its default is left out, while login
    // and the sql element are written even when empty.
    const std::vector<ReaderCase> cases{
        {"defaults", [](ClickHouseReader&) {}, " login=''>\n<sql></sql>\n</ClickHouse>\n"},
        {"everything changed, in order",
         [](ClickHouseReader& r) {
             // The assignments do not follow the saved order: col is set first and saved last,
             // operation is set near the end and saved first. The order must therefore come from
             // the save itself.
             r.col = "c1";
             r.noWarning = true;
             r.readOnly = false;
             r.trim = false;
             r.debug = true;
             r.url = "https://ch.example:8443";
             r.login = "reader";
             r.authenMode = 1;
             // Zero differs from the default of 5 and has to be written; treating it as unset
             // would bring back 5 on the next load.
             r.retry = 0;
             r.bufferSize = 64;
             r.operation = 2;
             r.sql = "SELECT 1";
         },
         " operation='2' bufferSize='64' retry='0' authenMode='1' url='https://ch.example:8443' login='reader'"
         " debug='1' trim='0' readOnly='0' noWarning='1' col='c1'>\n<sql>SELECT 1</sql>\n</ClickHouse>\n"},
        {"any other authentication mode is saved as 1", [](ClickHouseReader& r) { r.authenMode = 7; },
         " authenMode='1' login=''>\n<sql></sql>\n</ClickHouse>\n"},
        {"the default address is left out", [](ClickHouseReader& r) { r.url = "http://localhost:8123"; },
         " login=''>\n<sql></sql>\n</ClickHouse>\n"},
        {"special characters escaped",
         [](ClickHouseReader& r) {
             r.login = "a'b\"c<d>&";
             // The tab is expected as a character reference, while quotes and angle brackets
             // become named entities, in element text just as in attributes.
             r.sql = "SELECT '<x>' & \"y\"\tFROM t";
             r.col = "it's";
         },
         " login='a&apos;b&quot;c&lt;d&gt;&amp;' col='it&apos;s'>\n"
         "<sql>SELECT &apos;&lt;x&gt;&apos; &amp; &quot;y&quot;&#x9;FROM t</sql>\n</ClickHouse>\n"},
        {"password in clear without global parameters", [](ClickHouseReader& r) { r.password = "p&w"; },
         " login='' password='p&amp;w'>\n<sql></sql>\n</ClickHouse>\n"},
    };
    for (const ReaderCase& c : cases) {
        // A new reader for each case keeps the changes of one row from leaking into the next.
        ClickHouseReader r(XMLNode::emptyNode(), nullptr);
        c.change(r);
        EXPECT_EQ(savedText(r), "<ClickHouse version='3.68'" + c.expected) << c.what;
    }
}

TEST(ClickHouseReaderSettings, LoadsEveryAttribute)
{
    // The values here all differ from the defaults, so an attribute that is not read shows up as a
    // failure instead of passing by chance.
    ClickHouseReader r(parseDocument("<ClickHouse version='3.68' operation='2' bufferSize='64' retry='0' authenMode='1'"
                             " url='https://ch.example:8443' login='reader' password='pw' debug='1' trim='0'"
                             " readOnly='0' noWarning='1' col='c1'>\n<sql>SELECT\n 1</sql>\n</ClickHouse>"),
                       nullptr);
    EXPECT_EQ(r.operation, 2);
    EXPECT_EQ(r.bufferSize, 64);
    EXPECT_EQ(r.retry, 0);
    EXPECT_EQ(r.authenMode, 1);
    EXPECT_EQ(r.url, QStringLiteral("https://ch.example:8443"));
    EXPECT_EQ(r.login, QStringLiteral("reader"));
    EXPECT_EQ(r.password, QStringLiteral("pw"));
    EXPECT_TRUE(r.debug);
    EXPECT_FALSE(r.trim);
    EXPECT_FALSE(r.readOnly);
    EXPECT_TRUE(r.noWarning);
    EXPECT_EQ(r.col, QStringLiteral("c1"));
    // The line break and the blank after it belong to the statement and must not be trimmed or
    // folded.
    EXPECT_EQ(r.sql, QStringLiteral("SELECT\n 1"));
}

TEST(ClickHouseReaderSettings, PasswordProtectedWithGlobalParameters)
{
    // Declared before the reader, which gets its address, so it is destroyed after it. The switch
    // further down reaches the reader through that pointer.
    GlobalParameters params;
    ClickHouseReader r(XMLNode::emptyNode(), &params);
    // The accented letter tests the character encoding of the record, the apostrophe the escaping
    // once the password is saved in clear.
    r.password = QStringLiteral("s3cr\u00e9t'");
    const QString text = savedText(r);
    const QString attribute = passwordAttribute(text);
    EXPECT_FALSE(attribute.isEmpty());
    EXPECT_FALSE(text.contains(QStringLiteral("s3cr")));
    EXPECT_EQ(decoded(attribute), r.password);
    // The attribute is put in as it was read, so the text around it is compared exactly while its
    // content is checked by decoding.
    EXPECT_EQ(text, "<ClickHouse version='3.68' login='' password='" + attribute + "'>\n<sql></sql>\n</ClickHouse>\n");

    ClickHouseReader back(parseDocument(text), &params);
    EXPECT_EQ(back.password, r.password);

    // The same reader now saves in clear, which shows that the flag is looked up at save time and
    // not fixed at construction.
    params.passwordsInClear = true;
    EXPECT_EQ(passwordAttribute(savedText(r)), QStringLiteral("s3cr\u00e9t&apos;"));
}

TEST(ClickHouseReaderSettings, EpFalseAndMissingParametersTakeTheTextAsPassword)
{
    GlobalParameters params;
    // Has the form a protected password takes in a document: the base64 of the encoded record.
    const QString record = QString::fromLatin1(encodePassword("pw").toBase64());
    // With parameters present and no ep attribute the text is decoded. The next two lines keep the
    // same text as it stands, once because of ep='0' and once because there are no parameters.
    EXPECT_EQ(ClickHouseReader(parseDocument("<ClickHouse password='" + record + "'/>"), &params).password, "pw");
    EXPECT_EQ(ClickHouseReader(parseDocument("<ClickHouse ep='0' password='" + record + "'/>"), &params).password, record);
    EXPECT_EQ(ClickHouseReader(parseDocument("<ClickHouse password='" + record + "'/>"), nullptr).password, record);
    params.passwordsInClear = true;
    EXPECT_EQ(ClickHouseReader(parseDocument("<ClickHouse password='plain'/>"), &params).password, "plain");
    // Back to protected mode, where a text that does not decode must give an empty password and
    // not be taken literally.
    params.passwordsInClear = false;
    // Not a record: no password.
    EXPECT_EQ(ClickHouseReader(parseDocument("<ClickHouse password='plain'/>"), &params).password, "");
}

TEST(ClickHouseReaderSettings, SaveLoadSaveIsStable)
{
    GlobalParameters params;
    ClickHouseReader r(XMLNode::emptyNode(), &params);
    // Mixes a tab, a line break, both kinds of quotes and an angle bracket, so the escaping and
    // the loading must undo each other exactly.
    r.sql = "SELECT a,\tb\nFROM t WHERE s = 'x<y' -- \"q\"";
    r.login = "l&l";
    r.password = "pw";
    r.retry = 3;
    r.trim = false;
    // The second argument is the indentation, expected in front of the start tag.
    const QString first = savedText(r, "  ");
    EXPECT_TRUE(first.startsWith("  <ClickHouse version='3.68' retry='3' login='l&amp;l' password='"));
    ClickHouseReader back(parseDocument(first), &params);
    EXPECT_EQ(back.sql, r.sql);
    EXPECT_EQ(back.password, "pw");
    // The text comparison is made with clear passwords, so it does not depend on how a record is
    // encoded.
    params.passwordsInClear = true;
    const QString clear1 = savedText(back);
    ClickHouseReader again(parseDocument(clear1), &params);
    EXPECT_EQ(savedText(again), clear1);
}

// ---------------------------------------------------------------- writer

TEST(ClickHouseWriterSettings, EmptyNodeGivesTheDefaults)
{
    ClickHouseWriter w(XMLNode::emptyNode(), nullptr);
    EXPECT_EQ(w.url, QStringLiteral("http://localhost:8123"));
    EXPECT_TRUE(w.login.isEmpty());
    EXPECT_TRUE(w.password.isEmpty());
    EXPECT_TRUE(w.table.isEmpty());
    EXPECT_TRUE(w.writeAllColumns);
    EXPECT_TRUE(w.updateCols.isEmpty());
    EXPECT_TRUE(w.writeAllRows);
    EXPECT_TRUE(w.testCol.isEmpty());
    EXPECT_TRUE(w.testValue.isEmpty());
    EXPECT_EQ(w.statusName, QStringLiteral("ClickHouse_Status_1"));
    EXPECT_EQ(w.bufferSize, 10);
    EXPECT_EQ(w.retry, 5);
    EXPECT_EQ(w.authenMode, 0);
    EXPECT_TRUE(w.curlParam.isEmpty());
    EXPECT_FALSE(w.allowStrangeChars);
    EXPECT_FALSE(w.runSQLClose);
    EXPECT_EQ(w.SQLClose, QStringLiteral("OPTIMIZE TABLE <table> ;"));
    EXPECT_EQ(w.statusMode, 0);
}

// The writer's counterpart of ReaderCase, used the same way.
struct WriterCase {
    const char* what;
    std::function<void(ClickHouseWriter&)> change;
    QString expected; // after the start tag's version
};

TEST(ClickHouseWriterSettings, SavesExactlyTheChangedSettingsInOrder)
{
    // Here login, table and the updateCols element are written even when empty; the other settings
    // appear only when changed.
    const std::vector<WriterCase> cases{
        {"defaults", [](ClickHouseWriter&) {},
         " login='' table=''>\n  <updateCols></updateCols>\n</upsertClickHouse>\n"},
        {"everything changed, in order",
         [](ClickHouseWriter& w) {
             w.table = "db.t";
             w.login = "writer";
             w.url = "http://10.0.0.1:8123";
             w.SQLClose = "OPTIMIZE TABLE <table> FINAL";
             w.runSQLClose = true;
             // Saved as 1: as in the reader, a mode other than 0 is not kept by its number.
             w.authenMode = 2;
             w.retry = 1;
             w.statusMode = 1;
             w.curlParam = "--max-time 5";
             w.testValue = "yes";
             w.testCol = "flag";
             w.writeAllColumns = false;
             w.writeAllRows = false;
             w.statusName = "st";
             w.allowStrangeChars = true;
             w.bufferSize = 1;
             // The list is saved as one s element per entry, so the blank in the second entry
             // needs no separator rule.
             w.updateCols = QStringList{"a", "b c"};
         },
         " bufferSize='1' allowStrangeChars='1' statusName='st' writeAllRows='0' writeAllColumns='0' testCol='flag'"
         " testValue='yes' curlParam='--max-time 5' statusMode='1' retry='1' authenMode='1' runSQLClose='1'"
         " SQLClose='OPTIMIZE TABLE &lt;table&gt; FINAL' url='http://10.0.0.1:8123' login='writer' table='db.t'>\n"
         "  <updateCols><s>a</s><s>b c</s></updateCols>\n</upsertClickHouse>\n"},
        {"special characters escaped",
         [](ClickHouseWriter& w) {
             w.table = "t'1";
             w.testValue = "<&>";
             w.updateCols = QStringList{"x\"y", "&"};
         },
         " testValue='&lt;&amp;&gt;' login='' table='t&apos;1'>\n"
         "  <updateCols><s>x&quot;y</s><s>&amp;</s></updateCols>\n</upsertClickHouse>\n"},
        {"password in clear without global parameters", [](ClickHouseWriter& w) { w.password = "p'w"; },
         " login='' password='p&apos;w' table=''>\n  <updateCols></updateCols>\n</upsertClickHouse>\n"},
    };
    for (const WriterCase& c : cases) {
        ClickHouseWriter w(XMLNode::emptyNode(), nullptr);
        c.change(w);
        EXPECT_EQ(savedText(w), "<upsertClickHouse version='3.61'" + c.expected) << c.what;
    }
}

TEST(ClickHouseWriterSettings, LoadsEveryAttributeAndTheList)
{
    ClickHouseWriter w(
        parseDocument("<upsertClickHouse version='3.61' bufferSize='1' allowStrangeChars='1' statusName='st'"
              " writeAllRows='0' writeAllColumns='0' testCol='flag' testValue='yes' curlParam='-k'"
              " statusMode='1' retry='1' authenMode='1' runSQLClose='1' SQLClose='OPTIMIZE TABLE &lt;table&gt;'"
              " url='http://10.0.0.1:8123' login='writer' password='pw' table='db.t'>\n"
              "  <updateCols><s>a</s><s> b,c </s><s></s></updateCols>\n</upsertClickHouse>"),
        nullptr);
    EXPECT_EQ(w.bufferSize, 1);
    EXPECT_TRUE(w.allowStrangeChars);
    EXPECT_EQ(w.statusName, QStringLiteral("st"));
    EXPECT_FALSE(w.writeAllRows);
    EXPECT_FALSE(w.writeAllColumns);
    EXPECT_EQ(w.testCol, QStringLiteral("flag"));
    EXPECT_EQ(w.testValue, QStringLiteral("yes"));
    EXPECT_EQ(w.curlParam, QStringLiteral("-k"));
    EXPECT_EQ(w.statusMode, 1);
    EXPECT_EQ(w.retry, 1);
    EXPECT_EQ(w.authenMode, 1);
    EXPECT_TRUE(w.runSQLClose);
    // Entities in the attribute are decoded on load, so the setting holds real angle brackets.
    EXPECT_EQ(w.SQLClose, QStringLiteral("OPTIMIZE TABLE <table>"));
    EXPECT_EQ(w.url, QStringLiteral("http://10.0.0.1:8123"));
    EXPECT_EQ(w.login, QStringLiteral("writer"));
    EXPECT_EQ(w.password, QStringLiteral("pw"));
    EXPECT_EQ(w.table, QStringLiteral("db.t"));
    // Entries are kept as they are: outer blanks stay, the comma does not split, and an empty s
    // element gives an empty entry instead of being dropped.
    EXPECT_EQ(w.updateCols, (QStringList{"a", " b,c ", ""}));
}

TEST(ClickHouseWriterSettings, PasswordProtectedWithGlobalParameters)
{
    GlobalParameters params;
    ClickHouseWriter w(XMLNode::emptyNode(), &params);
    // The first character lies outside the basic plane and takes two UTF-16 units in a QString, so
    // the record must restore the pair intact.
    w.password = QStringLiteral("\U0001F511 key");
    w.table = "t";
    const QString text = savedText(w);
    const QString attribute = passwordAttribute(text);
    EXPECT_EQ(decoded(attribute), w.password);
    EXPECT_EQ(text, "<upsertClickHouse version='3.61' login='' password='" + attribute +
                        "' table='t'>\n  <updateCols></updateCols>\n</upsertClickHouse>\n");
    EXPECT_EQ(ClickHouseWriter(parseDocument(text), &params).password, w.password);
    // Without parameters nothing is decoded, so the base64 text itself becomes the password.
    EXPECT_EQ(ClickHouseWriter(parseDocument(text), nullptr).password, attribute);
    // The word false switches decoding off just as 0 does in the reader test.
    EXPECT_EQ(ClickHouseWriter(parseDocument("<upsertClickHouse ep='false' password='" + attribute + "'/>"), &params).password,
              attribute);
    params.passwordsInClear = true;
    // This password has no character that needs escaping, so the attribute equals it directly.
    EXPECT_EQ(passwordAttribute(savedText(w)), w.password);
}

TEST(ClickHouseWriterSettings, ListsAndTextsRoundTrip)
{
    GlobalParameters params;
    ClickHouseWriter w(XMLNode::emptyNode(), &params);
    // The entries are ones that a joined or trimmed list would damage: an empty one, outer blanks,
    // a comma, a quote, angle brackets and a line break.
    w.updateCols = QStringList{"plain", "", " blanks ", "comma,inside", "quote\"s", "<tag>", "line\nbreak"};
    w.table = " spaced table ";
    w.SQLClose = "INSERT INTO log SELECT '<table>'";
    w.password = "pw";
    const QString first = savedText(w);
    ClickHouseWriter back(parseDocument(first), &params);
    EXPECT_EQ(back.updateCols, w.updateCols);
    EXPECT_EQ(back.table, w.table);
    EXPECT_EQ(back.SQLClose, w.SQLClose);
    EXPECT_EQ(back.password, "pw");
    params.passwordsInClear = true;
    const QString clear1 = savedText(back);
    // The last load goes through createFromXML, called on an existing writer. The unique_ptr owns
    // the new action and lives to the end of the full expression, so the action still exists while
    // its text is saved.
    EXPECT_EQ(savedText(*std::unique_ptr<ActionItem>(back.createFromXML(parseDocument(clear1), &params))), clear1);
}

} // namespace
