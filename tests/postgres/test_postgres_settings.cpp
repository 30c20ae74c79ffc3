// Documents of the two PostgreSQL actions: what the constructors read and the
// exact text save writes back.
#include "postgres/default_host.h"
#include "postgres/reader/postgres_reader.h"
#include "postgres/writer/postgres_writer.h"

#include "common/stored_password.h"
#include "host/global_parameters.h"
#include "host/xml_node.h"

#include "support/action_documents.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Loads each document into a reader or writer, saves it and compares the text and the password
// with the expected ones. The saved text is then loaded and saved again and must give the same
// result, so saving loses nothing that loading needs. Each case chooses the parameters object its
// actions get, because that decides whether the password is written in clear or as a protected
// record, which is masked before comparing. Settings at their defaults are mostly left out of the
// saved text, so separate tests read the fields directly.
enum class Params { None, Protected, InClear };

// One row of a table: the document to load, the parameters to load it with, and what must come
// out. The name labels the failures of its row.
struct Case {
    const char* name;
    Params params;
    QString document;
    // Saved text; with protected passwords the record shows as '*'.
    QString saved;
    // Empty both when the document has no password and when its text cannot be decoded as a
    // record.
    QString password; // what the action holds after loading
};

// An empty text stands for the empty node.
XMLNode parse(const QString& text)
{
    return text.isEmpty() ? XMLNode::emptyNode() : parseDocument(text);
}

// The saved text with the password record replaced by '*', and the record.
QString maskPassword(const QString& text, QString* record)
{
    // The leading space keeps the match to a whole attribute name. Stopping at the next apostrophe
    // is enough, because the saved text writes an apostrophe inside a value as &apos;.
    static const QRegularExpression password(QStringLiteral(" password='([^']*)'"));
    // Without a password attribute there is no match: the text comes back unchanged and *record is
    // not touched.
    const QRegularExpressionMatch m = password.match(text);
    if (!m.hasMatch())
        return text;
    *record = m.captured(1);
    QString masked = text;
    // The positions were found in text and hold for its unmodified copy. Only the value is
    // replaced, so password='abc' becomes password='*' and a missing attribute would still show as
    // a difference.
    masked.replace(m.capturedStart(1), m.capturedLength(1), QStringLiteral("*"));
    return masked;
}

// Owns the two parameters objects that the actions are given by pointer. The actions are locals of
// the tests and of check, so the objects outlive them, and each test gets a new fixture with its
// own pair.
class Documents : public ::testing::Test {
protected:
    // The pointer is borrowed from the fixture; nullptr is a real case, an action built without
    // global parameters.
    GlobalParameters* parameters(Params p)
    {
        switch (p) {
        case Params::None:
            return nullptr;
        case Params::Protected:
            return &protect;
        case Params::InClear:
            return &clear;
        }
        // Reached only by a value that is none of the enumerators; each of those returns inside
        // the switch.
        return nullptr;
    }

    // Load, save, compare; load the saved text again and save once more.
    template <typename Action>
    void check(const Case& c, QString (*passwordOf)(Action&))
    {
        SCOPED_TRACE(c.name);
        GlobalParameters* gp = parameters(c.params);
        // Both loads use the same parameters, so that the record written by the first action is
        // read back under the conditions it was made in.
        Action first(parse(c.document), gp);
        EXPECT_EQ(passwordOf(first).toStdString(), c.password.toStdString());
        const QString saved = savedText(first);
        // In the other two modes the password stands in the text as it is and is compared
        // literally.
        const bool masked = c.params == Params::Protected;
        QString record;
        EXPECT_EQ((masked ? maskPassword(saved, &record) : saved).toStdString(), c.saved.toStdString());
        // An empty password is saved without the attribute, which leaves record empty, so there is
        // nothing to examine in that case.
        if (c.params == Params::Protected && !c.password.isEmpty()) {
            // A protected record, not the password, and it decodes back.
            EXPECT_NE(record, c.password);
            EXPECT_FALSE(record.isEmpty());
        }
        // Takes the saved text itself, not the masked one: a '*' in place of the record would not
        // give the password back.
        Action second(parse(saved), gp);
        EXPECT_EQ(passwordOf(second).toStdString(), c.password.toStdString());
        // Only receives what the mask took out. The two records are not compared with each other;
        // what must agree is the password and the rest of the text.
        QString record2;
        const QString again = savedText(second);
        EXPECT_EQ((masked ? maskPassword(again, &record2) : again).toStdString(), c.saved.toStdString());
    }

    GlobalParameters protect;
    GlobalParameters clear;

    // Only clear is changed; protect stays as constructed and stands for the mode that writes a
    // record.
    void SetUp() override { clear.passwordsInClear = true; }
};

// Lets check, which is written for either action type, reach the password through a function
// pointer.
QString readerPassword(PostgresReader& r)
{
    return r.password;
}

QString writerPassword(PostgresWriter& w)
{
    return w.password;
}

} // namespace

TEST_F(Documents, Reader)
{
    const Case cases[] = {
        {"empty node gives the defaults", Params::Protected, QString(), "<Postgres version='4.02' login=''/>\n", ""},
        {"defaults written out are omitted", Params::Protected,
         "<Postgres version='4.02' operation='0' sqlCol='sql' trim='1' debug='0' binary='0' numIsFloat='0' "
         "moneyIsFloat='0' stopUR='1' returnNullRow='0' port='5432' db='postgres' pqoption='' login=''/>",
         "<Postgres version='4.02' login=''/>\n", ""},
        {"every setting changed, in the saved order", Params::InClear,
         "<Postgres returnNullRow='1' password='pw' login='ann' pqoption='-c x=y' db='sales' port='6543' "
         "host='dbhost' stopUR='0' moneyIsFloat='1' numIsFloat='1' binary='1' debug='1' trim='0' sqlCol='cmd' "
         "operation='2'><sql>SELECT 1</sql></Postgres>",
         "<Postgres version='4.09' operation='2' sqlCol='cmd' trim='0' debug='1' binary='1' numIsFloat='1' "
         "moneyIsFloat='1' stopUR='0' returnNullRow='1' host='dbhost' port='6543' db='sales' pqoption='-c x=y' "
         "login='ann' password='pw'>\n<sql>SELECT 1</sql>\n</Postgres>\n",
         "pw"},
        {"operation 1 and the SQL alone", Params::Protected,
         "<Postgres operation='1'><sql>SELECT a, b\nFROM t</sql></Postgres>",
         "<Postgres version='4.02' operation='1' login=''>\n<sql>SELECT a, b&#xA;FROM t</sql>\n</Postgres>\n", ""},
        {"password protected with global parameters", Params::Protected,
         "<Postgres ep='false' password='s3cret' login='bob'/>",
         "<Postgres version='4.02' login='bob' password='*'/>\n", "s3cret"},
        {"password in clear without global parameters", Params::None,
         "<Postgres password='s3cret' login='bob'/>",
         "<Postgres version='4.02' login='bob' password='s3cret'/>\n", "s3cret"},
        {"password in clear when the document asks for it", Params::InClear,
         "<Postgres password='s3cret'/>", "<Postgres version='4.02' login='' password='s3cret'/>\n", "s3cret"},
        // Kept as it was read, behind the mark of an unreadable record.
        {"a text that is no record is kept as it was read", Params::Protected,
         "<Postgres password='not-a-record'/>", "<Postgres version='4.02' login='' password='*'/>\n",
         QChar(0xFDD0) + QStringLiteral("not-a-record")},
        {"ep='0' takes the text as the password", Params::Protected, "<Postgres ep='0' password='not-a-record'/>",
         "<Postgres version='4.02' login='' password='*'/>\n", "not-a-record"},
        {"special characters escaped", Params::InClear,
         "<Postgres host='h&amp;&lt;' login='o&apos;neil' password='p&quot;w&gt;' sqlCol='a b'>"
         "<sql>SELECT '&lt;x&gt;' &amp; \"y\"\n\tFROM t</sql></Postgres>",
         "<Postgres version='4.02' sqlCol='a b' host='h&amp;&lt;' login='o&apos;neil' password='p&quot;w&gt;'>\n"
         "<sql>SELECT &apos;&lt;x&gt;&apos; &amp; &quot;y&quot;&#xA;&#x9;FROM t</sql>\n</Postgres>\n",
         "p\"w>"},
        {"unreadable numbers and booleans take the defaults", Params::Protected,
         "<Postgres operation='x' trim='maybe' binary='yes'/>", "<Postgres version='4.02' binary='1' login=''/>\n",
         ""},
    };
    for (const Case& c : cases)
        check<PostgresReader>(c, readerPassword);
}

TEST_F(Documents, ReaderFields)
{
    // Neither a document nor parameters: each value below comes from the constructor alone.
    PostgresReader defaults(XMLNode::emptyNode(), nullptr);
    EXPECT_EQ(defaults.sqlCol, "sql");
    EXPECT_EQ(defaults.host, defaultPostgresHost());
    // Without this the comparison above would also hold if both sides were empty.
    EXPECT_FALSE(defaults.host.isEmpty());
    // The port is kept as text, not as a number.
    EXPECT_EQ(defaults.port, "5432");
    EXPECT_EQ(defaults.db, "postgres");
    EXPECT_EQ(defaults.operation, 0);
    EXPECT_TRUE(defaults.stopUR);
    EXPECT_TRUE(defaults.trim);
    // One check for five flags: a failure tells that at least one is set, not which.
    EXPECT_FALSE(defaults.binary || defaults.debug || defaults.returnNullRow || defaults.moneyIsFloat
                 || defaults.numIsFloat);

    // The values differ from the defaults checked above, such as operation 2 against 0 and trim
    // off against on, so a setting the constructor failed to read would show.
    PostgresReader r(parse("<Postgres operation='2' sqlCol='cmd' binary='1' numIsFloat='1' trim='0' "
                           "pqoption='-c a=b'><sql>SELECT 2</sql></Postgres>"),
                     &protect);
    EXPECT_EQ(r.operation, 2);
    EXPECT_EQ(r.sqlCol, "cmd");
    EXPECT_TRUE(r.binary);
    EXPECT_TRUE(r.numIsFloat);
    EXPECT_FALSE(r.trim);
    EXPECT_EQ(r.pqoption, "-c a=b");
    EXPECT_EQ(r.sql, "SELECT 2");
}

TEST_F(Documents, Writer)
{
    const Case cases[] = {
        {"empty node gives the defaults", Params::Protected, QString(),
         "<upsertPostgre version='2.46' operation='0' login='' table=''>\n  <keyCols></keyCols>\n"
         "  <updateCols></updateCols>\n</upsertPostgre>\n",
         ""},
        {"defaults written out are omitted", Params::Protected,
         "<upsertPostgre rowSetBufferSize='1' commitInterval='0' allowStrangeChars='0' "
         "statusName='Postgre_Status_1' writeAllRows='1' writeAllColumns='1' testCol='' testValue='' statusMode='0' "
         "errorMode='1' operation='0' port='5432' db='postgres' login='' table=''/>",
         "<upsertPostgre version='2.46' operation='0' login='' table=''>\n  <keyCols></keyCols>\n"
         "  <updateCols></updateCols>\n</upsertPostgre>\n",
         ""},
        {"every setting changed, in the saved order", Params::InClear,
         "<upsertPostgre table='public.t' password='pw' login='ann' db='sales' port='6543' host='dbhost' "
         "operation='6' errorMode='0' statusMode='2' testValue='Y' testCol='flag' writeAllColumns='0' "
         "writeAllRows='0' statusName='St' allowStrangeChars='1' commitInterval='1000' rowSetBufferSize='500'>"
         "<keyCols><s>id</s><s>k2</s></keyCols><updateCols><s>a</s><s>b c</s></updateCols></upsertPostgre>",
         "<upsertPostgre version='2.46' rowSetBufferSize='500' commitInterval='1000' allowStrangeChars='1' "
         "statusName='St' writeAllRows='0' writeAllColumns='0' testCol='flag' testValue='Y' statusMode='2' "
         "errorMode='0' operation='6' host='dbhost' port='6543' db='sales' login='ann' password='pw' "
         "table='public.t'>\n  <keyCols><s>id</s><s>k2</s></keyCols>\n  <updateCols><s>a</s><s>b c</s></updateCols>\n"
         "</upsertPostgre>\n",
         "pw"},
        {"a negative commit interval reads as 0", Params::Protected, "<upsertPostgre commitInterval='-5'/>",
         "<upsertPostgre version='2.46' operation='0' login='' table=''>\n  <keyCols></keyCols>\n"
         "  <updateCols></updateCols>\n</upsertPostgre>\n",
         ""},
        {"password protected with global parameters", Params::Protected,
         "<upsertPostgre ep='false' password='s3cret' table='t'/>",
         "<upsertPostgre version='2.46' operation='0' login='' password='*' table='t'>\n  <keyCols></keyCols>\n"
         "  <updateCols></updateCols>\n</upsertPostgre>\n",
         "s3cret"},
        {"password in clear without global parameters", Params::None, "<upsertPostgre password='s3cret'/>",
         "<upsertPostgre version='2.46' operation='0' login='' password='s3cret' table=''>\n  <keyCols></keyCols>\n"
         "  <updateCols></updateCols>\n</upsertPostgre>\n",
         "s3cret"},
        {"a text that is no record is kept as it was read", Params::Protected,
         "<upsertPostgre password='not-a-record'/>",
         "<upsertPostgre version='2.46' operation='0' login='' password='*' table=''>\n  <keyCols></keyCols>\n"
         "  <updateCols></updateCols>\n</upsertPostgre>\n",
         QChar(0xFDD0) + QStringLiteral("not-a-record")},
        {"special characters and list entries round-trip", Params::InClear,
         "<upsertPostgre table='&quot;my table&quot;' login='o&apos;neil' testValue='&lt;&amp;&gt;' "
         "statusName='st&#x9;1'><keyCols><s>a&lt;b</s><s>x,y</s><s> sp </s></keyCols>"
         "<updateCols><s></s><s>&gt;cols</s></updateCols></upsertPostgre>",
         "<upsertPostgre version='2.46' statusName='st&#x9;1' testValue='&lt;&amp;&gt;' operation='0' "
         "login='o&apos;neil' table='&quot;my table&quot;'>\n  <keyCols><s>a&lt;b</s><s>x,y</s><s> sp </s></keyCols>\n"
         "  <updateCols><s></s><s>&gt;cols</s></updateCols>\n</upsertPostgre>\n",
         ""},
    };
    for (const Case& c : cases)
        check<PostgresWriter>(c, writerPassword);
}

TEST_F(Documents, WriterFields)
{
    // Most of these defaults never appear in the saved text, so the table above cannot show their
    // values.
    PostgresWriter defaults(XMLNode::emptyNode(), nullptr);
    EXPECT_EQ(defaults.host, defaultPostgresHost());
    EXPECT_EQ(defaults.rowSetBufferSize, 1);
    EXPECT_EQ(defaults.errorMode, 1);
    EXPECT_EQ(defaults.statusName, "Postgre_Status_1");
    EXPECT_TRUE(defaults.writeAllRows && defaults.writeAllColumns);

    // The table shows only that the lists survive a save; here the entries themselves are checked
    // after loading.
    PostgresWriter w(parse("<upsertPostgre operation='9' rowSetBufferSize='50'><keyCols><s>a&lt;b</s><s>x,y</s>"
                           "<s> sp </s></keyCols><updateCols><s></s></updateCols></upsertPostgre>"),
                     &protect);
    EXPECT_EQ(w.operation, 9);
    EXPECT_EQ(w.rowSetBufferSize, 50);
    // Three entries: the entity is decoded, the comma does not split, and the outer spaces are not
    // trimmed.
    EXPECT_EQ(w.keyCols, QStringList({"a<b", "x,y", " sp "}));
    // A list of one empty name, not an empty list.
    EXPECT_EQ(w.updateCols, QStringList({""}));
}
