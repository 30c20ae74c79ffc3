#include "common/password_record.h"
#include "common/stored_password.h"

#include "host/global_parameters.h"
#include "support/log_capture.h"
#include "host/xml_node.h"

#include <QTextStream>
#include <gtest/gtest.h>

namespace {

// The attribute text must start with a blank, as it is joined directly to the element name;
// writeStoredPassword puts that blank out itself.
XMLNode element(const QString& attributes)
{
    QString error;
    const XMLNode node = XMLNode::parseString("<Postgres" + attributes + "/>", &error);
    EXPECT_FALSE(node.isEmpty()) << error.toStdString() << " in " << attributes.toStdString();
    return node;
}

QString written(const QString& password, const GlobalParameters* parameters)
{
    QString text;
    QTextStream out(&text);
    writeStoredPassword(out, "passwordc", password, parameters);
    out.flush();
    return text;
}

QString base64Record(const QString& password)
{
    return QString::fromLatin1(encodePassword(password).toBase64());
}

QString unreadable(const QString& text)
{
    return QChar(0xFDD0) + text;
}

// Checks the alphabet only, not length or padding, and an empty text passes. The limit of 128 is
// needed because isLetterOrNumber also accepts letters such as ä.
bool isBase64(const QString& text)
{
    for (QChar c : text)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != '+' && c != '/' && c != '=')
            return false;
    return true;
}

} // namespace

TEST(StoredPassword, ReadRule)
{
    GlobalParameters protect;
    GlobalParameters clear;
    clear.passwordsInClear = true;
    const QString record = base64Record("s3cret");
    // Base64 of plain text, not a record.
    const QString plainBase64 = QString::fromLatin1(QByteArray("hunter2").toBase64());

    const struct {
        const char* name;
        QString attributes;
        const GlobalParameters* parameters;
        QString expected;
    } cases[] = {
        {"record", " passwordc='" + record + "'", &protect, "s3cret"},
        {"record, ep true", " passwordc='" + record + "' ep='true'", &protect, "s3cret"},
        {"record, ep unreadable", " passwordc='" + record + "' ep='maybe'", &protect, "s3cret"},
        {"record, ep false", " passwordc='" + record + "' ep='false'", &protect, record},
        {"record, ep 0", " passwordc='" + record + "' ep='0'", &protect, record},
        {"record, in clear", " passwordc='" + record + "'", &clear, record},
        {"record, no parameters", " passwordc='" + record + "'", nullptr, record},
        {"plain, ep no", " passwordc='hunter2' ep='no'", &protect, "hunter2"},
        {"plain, in clear", " passwordc='hunter2'", &clear, "hunter2"},
        {"plain base64, no parameters", " passwordc='" + plainBase64 + "'", nullptr, plainBase64},
        {"escaped, in clear", " passwordc='a&apos;b&lt;c&amp;d'", &clear, "a'b<c&d"},
        // A record that cannot be read is kept as it was, behind the mark.
        {"not a record", " passwordc='" + plainBase64 + "'", &protect, unreadable(plainBase64)},
        {"long text, not a record", " passwordc='hunter2hunter2hunter2hunter2hunter2hunter2'", &protect,
         unreadable("hunter2hunter2hunter2hunter2hunter2hunter2")},
        {"kept unreadable record, in clear", " passwordc='" + unreadable(plainBase64) + "'", &clear,
         unreadable(plainBase64)},
        {"kept unreadable record", " passwordc='" + unreadable(plainBase64) + "'", &protect, unreadable(plainBase64)},
        {"empty", " passwordc=''", &protect, ""},
        {"missing", " password='other'", &protect, ""},
        {"missing, in clear", "", &clear, ""},
    };
    for (const auto& c : cases) {
        const QString password = readStoredPassword(element(c.attributes), "passwordc", c.parameters);
        EXPECT_EQ(password, c.expected) << c.name;
        EXPECT_EQ(isUnreadablePassword(password), c.expected.startsWith(QChar(0xFDD0))) << c.name;
    }
}

// An unreadable record is saved as it was read, protected or in clear (there
// behind its mark), with a warning naming the attribute.
TEST(StoredPassword, UnreadableRecordIsWrittenAsItWasRead)
{
    GlobalParameters protect;
    GlobalParameters clear;
    clear.passwordsInClear = true;
    const QString record = QString::fromLatin1(QByteArray("hunter2hunter2").toBase64());
    const QString kept = readStoredPassword(element(" passwordc='" + record + "'"), "passwordc", &protect);
    ASSERT_TRUE(isUnreadablePassword(kept));
    LogCapture log;
    EXPECT_EQ(written(kept, &protect), " passwordc='" + record + "'");
    EXPECT_EQ(written(kept, &clear), " passwordc='" + unreadable(record) + "'");
    ASSERT_EQ(log.lines.size(), 2);
    EXPECT_EQ(log.lines[0].level, 2);
    EXPECT_TRUE(log.lines[0].text.startsWith(QStringLiteral("The password stored in 'passwordc' could not be read")))
        << log.lines[0].text.toStdString();
}

TEST(StoredPassword, WriteRule)
{
    GlobalParameters protect;
    GlobalParameters clear;
    clear.passwordsInClear = true;

    // An empty password writes no attribute at all, which the reader turns back into an empty
    // password.
    EXPECT_EQ(written(QString(), &protect), QString());
    EXPECT_EQ(written(QString(), nullptr), QString());
    EXPECT_EQ(written("", &clear), QString());

    EXPECT_EQ(written("s3cret", &clear), QString(" passwordc='s3cret'"));
    EXPECT_EQ(written("s3cret", nullptr), QString(" passwordc='s3cret'"));

    const QString protectedText = written("s3cret", &protect);
    ASSERT_TRUE(protectedText.startsWith(" passwordc='")) << protectedText.toStdString();
    ASSERT_TRUE(protectedText.endsWith("'"));
    // The part before the value, blank, name, equals sign and quote, is 1 + 9 + 1 + 1 = 12
    // characters; one more is taken off for the closing quote.
    const QString value = protectedText.mid(12, protectedText.size() - 13);
    EXPECT_FALSE(value.contains("s3cret"));
    EXPECT_TRUE(isBase64(value)) << value.toStdString();
    EXPECT_EQ(readStoredPassword(element(protectedText), "passwordc", &protect), QString("s3cret"));
}

TEST(StoredPassword, SpecialCharactersAreEscapedAndReadBack)
{
    GlobalParameters protect;
    GlobalParameters clear;
    clear.passwordsInClear = true;
    // The single quote matters most, as it would end the attribute value. The last character lies
    // outside the BMP and takes two UTF-16 units.
    const QString password = QString::fromUtf8("a'b\"c<d>e&f g\xC3\xA4\xF0\x9F\x98\x80");

    const QString inClear = written(password, &clear);
    EXPECT_EQ(inClear, QString::fromUtf8(" passwordc='a&apos;b&quot;c&lt;d&gt;e&amp;f g\xC3\xA4\xF0\x9F\x98\x80'"));
    EXPECT_EQ(readStoredPassword(element(inClear), "passwordc", &clear), password);

    const QString protectedText = written(password, &protect);
    EXPECT_EQ(readStoredPassword(element(protectedText), "passwordc", &protect), password);
}

TEST(StoredPassword, SaveThenLoadKeepsEveryPassword)
{
    GlobalParameters protect;
    GlobalParameters clear;
    clear.passwordsInClear = true;
    // The last password looks like an expression, yet it must come back as written and not be
    // expanded.
    const QString passwords[] = {"x", "with space", QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9D\x84\x9E"),
                                 QString(3000, QChar('z')) + "!", ">$(DB_PASSWORD)"};
    // The casts give the list one element type; a plain nullptr beside the two addresses would not
    // let the compiler deduce it.
    for (const GlobalParameters* parameters : {static_cast<const GlobalParameters*>(&protect),
                                               static_cast<const GlobalParameters*>(&clear),
                                               static_cast<const GlobalParameters*>(nullptr)}) {
        for (const QString& password : passwords) {
            const QString text = written(password, parameters);
            EXPECT_EQ(readStoredPassword(element(text), "passwordc", parameters), password)
                << password.left(20).toStdString();
        }
    }
}

TEST(StoredPassword, ProtectedPasswordText)
{
    GlobalParameters protect;
    GlobalParameters clear;
    clear.passwordsInClear = true;

    // Unlike writeStoredPassword, this gives the bare value: no attribute name around it and no
    // escaping of the quote.
    EXPECT_EQ(protectedPasswordText("a'b", nullptr), QString("a'b"));
    EXPECT_EQ(protectedPasswordText("a'b", &clear), QString("a'b"));
    EXPECT_TRUE(protectedPasswordText("", &protect).isEmpty());

    const QString text = protectedPasswordText("a'b", &protect);
    EXPECT_TRUE(isBase64(text)) << text.toStdString();
    const QByteArray record = QByteArray::fromBase64(text.toLatin1());
    QString password;
    EXPECT_EQ(decodePassword(reinterpret_cast<const unsigned char*>(record.constData()), record.size(), password),
              PasswordDecoded);
    EXPECT_EQ(password, QString("a'b"));
}

// A record that would unpack past the bound is not read (kept as it was) and
// says why, once per action, instead of taking gigabytes.
TEST(StoredPassword, RecordBeyondTheBoundLogsWhyThePasswordIsEmpty)
{
    GlobalParameters parameters;
    QString tooLong(PasswordMaxBytes + 1, QChar('x'));
    const XMLNode node = element(" passwordc='" + base64Record(tooLong) + "'");
    LogCapture log;
    EXPECT_TRUE(isUnreadablePassword(readStoredPassword(node, "passwordc", &parameters)));
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_EQ(log.lines[0].level, 1);
    EXPECT_EQ(log.lines[0].text,
              QStringLiteral("The password stored in 'passwordc' is longer than 65536 bytes and was not read."));
}
