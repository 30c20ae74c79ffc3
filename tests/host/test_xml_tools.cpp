/*
 * Checks the way values travel through XML text. Strings are escaped, wrapped in elements or
 * attributes, parsed again by XMLNode and compared with what went in, while the xmlto functions
 * and the Base64 tool are fed good and bad text directly. Two tools keep state that the tests must
 * respect: the escaper has one instance per thread and hands out a result it still holds, and the
 * Base64 tool owns the bytes it returns until its next decode. That is why results are compared or
 * copied before the next call and buffers are freed at the end of a test.
 */
#include "host/xml_node.h"
#include "host/xml_tools.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QThread>
#include <QStringList>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace {

TEST(ToXMLStringTool, WritesReferencesForSpecialsAndLineBreaks)
{
    struct Case {
        QString in;
        QString out;
    };
    // Escaping does not look for references that are already there, so the ampersand of an escaped
    // input is escaped once more. Line feed, carriage return and tab become references because an
    // XML parser would otherwise normalise them, in attributes even to spaces. A proper surrogate
    // pair passes unchanged, while a lone half, like D800 before "l", becomes U+FFFD.
    const Case cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"&<>\"'", "&amp;&lt;&gt;&quot;&apos;"},
        {"a&amp;b", "a&amp;amp;b"},
        {"l1\nl2\r\n\tx", "l1&#xA;l2&#xD;&#xA;&#x9;x"},
        {QString::fromUtf8("\xC3\xA9\xF0\x9F\x98\x80"), QString::fromUtf8("\xC3\xA9\xF0\x9F\x98\x80")},
        // Characters XML 1.0 cannot carry in any form.
        {QString("a") + QChar(0x01) + "b" + QChar(0x1F) + QChar(0) + "c", QString::fromUtf8("a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD" "c")},
        {QString("x") + QChar(0xFFFE) + QChar(0xFFFF), QString("x") + QChar(0xFFFD) + QChar(0xFFFD)},
        {QString("h") + QChar(0xD800) + "l" + QChar(0xDC00), QString("h") + QChar(0xFFFD) + "l" + QChar(0xFFFD)},
    };
    ToXMLStringTool& tool = ToXMLStringTool::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(tool.toXML(c.in), c.out);
    }
    // The instance outlives the test, so its buffer is released here instead of being carried into
    // later tests on this thread.
    tool.freeBuffer();
}

TEST(ToXMLStringTool, ReplacedControlsKeepTheDocumentReadable)
{
    ToXMLStringTool& tool = ToXMLStringTool::instance();
    // One control character and one lone low surrogate. Written raw, either would make the
    // document ill-formed XML; both must come back as U+FFFD.
    const QString value = QString("a") + QChar(0x07) + "b" + QChar(0xDFFF);
    QString error;
    const XMLNode node = XMLNode::parseString("<a v='" + tool.toXML(value) + "'/>", &error);
    ASSERT_FALSE(node.isEmpty()) << error.toStdString();
    EXPECT_EQ(node.getAttribute("v"), QString("a") + QChar(0xFFFD) + "b" + QChar(0xFFFD));
}

TEST(ToXMLStringTool, EscapingItsOwnResultAndFreeing)
{
    ToXMLStringTool& tool = ToXMLStringTool::instance();
    // Kept by reference on purpose: the next call may then read the very string it is about to
    // overwrite. The input a<b first becomes a&lt;b, and escaping that gives a&amp;lt;b.
    const QString& once = tool.toXML("a<b");
    EXPECT_EQ(tool.toXML(once), QString("a&amp;lt;b"));
    tool.freeBuffer();
    // Freeing must leave the tool usable, so a call after it starts a new buffer.
    EXPECT_EQ(tool.toXML("z"), QString("z"));
}

TEST(ToXMLStringTool, EachThreadHasItsOwnBuffer)
{
    // The workers count mismatches in atomics, and the test judges the totals once both threads
    // are done.
    std::atomic<int> failures{0};
    std::atomic<int> sharedTools{0};
    ToXMLStringTool* mainTool = &ToXMLStringTool::instance();
    auto work = [&](const QString& in, const QString& out) {
        ToXMLStringTool& tool = ToXMLStringTool::instance();
        // The same lambda also runs on the main thread, where getting mainTool is right, so the
        // address counts as shared only on another thread.
        if (&tool == mainTool && QThread::currentThread() != qApp->thread())
            ++sharedTools;
        // Many rounds make the three loops likely to overlap, so that a buffer used by two threads
        // would show up as a wrong string.
        for (int i = 0; i < 2000; ++i)
            if (tool.toXML(in) != out)
                ++failures;
        tool.freeBuffer();
    };
    std::thread a(work, QString("a&b"), QString("a&amp;b"));
    std::thread b(work, QString("<x y='1'>"), QString("&lt;x y=&apos;1&apos;&gt;"));
    // Runs on the calling thread while both workers are busy. The joins must follow before the
    // counters are read, and before the locals captured by reference go away.
    work("\"", "&quot;");
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(sharedTools.load(), 0);
}

TEST(StringList, WrittenFormIsOneElementPerEntry)
{
    // An empty list writes nothing at all, whereas an empty entry writes an empty element. This
    // difference lets the reader tell a list of no entries from a list of one empty entry.
    EXPECT_EQ(toXML(QStringList()), QString(""));
    EXPECT_EQ(toXML(QStringList{"a", "", "b,c", "<&>"}),
              QString("<s>a</s><s></s><s>b,c</s><s>&lt;&amp;&gt;</s>"));
}

TEST(StringList, EntriesRoundTripExactly)
{
    // The lists stress what a separator-based or trimming format would lose: zero, one and two
    // empty entries, commas and quotes inside entries, and blanks or line breaks at either end.
    const QStringList lists[] = {
        {},
        {""},
        {"", ""},
        {"ID", "NAME", "CREATED_AT"},
        {"a,b", "c, d", ","},
        {"\"quoted\"", "it's", "'"},
        {"a<b", "x&y", "&amp;", "]]>"},
        {" lead", "trail ", "  both  ", " "},
        {"\n x", "x\n", "\n", "\n\n  a\n\n", "a\r\nb", "\ttab"},
        {QString::fromUtf8("Stra\xC3\x9F" "e"), QString::fromUtf8("\xF0\x9F\x98\x80")},
    };
    ToXMLStringTool& tool = ToXMLStringTool::instance();
    // The reference stays open across the whole loop. If writing a list went through this thread's
    // shared tool, the text behind it would have changed by the check at the end.
    const QString& pending = tool.toXML("keep&me");
    for (const QStringList& list : lists) {
        SCOPED_TRACE(list.join('|').toStdString());
        // Laid out the way writers save their column lists.
        const QString doc = "<upsertPostgre table='t'>\n  <keyCols>" + toXML(list) + "</keyCols>\n  <updateCols>"
            + toXML(QStringList{"other"}) + "</updateCols>\n</upsertPostgre>\n";
        QString error;
        const XMLNode root = XMLNode::parseString(doc, &error);
        ASSERT_FALSE(root.isEmpty()) << error.toStdString();
        const QStringList back = fromXMLSL(root.getChildNode("keyCols"));
        EXPECT_EQ(back, list);
        // QString compares null and empty as equal, so the list comparison above cannot notice a
        // null entry; it needs its own check.
        for (const QString& entry : back)
            EXPECT_FALSE(entry.isNull());
        EXPECT_EQ(fromXMLSL(root.getChildNode("updateCols")), QStringList{"other"});
    }
    // Writing lists leaves the shared escaper's result alone.
    EXPECT_EQ(pending, QString("keep&amp;me"));
    tool.freeBuffer();
}

TEST(StringList, AbsentOrEmptyElementGivesEmptyList)
{
    EXPECT_TRUE(fromXMLSL(XMLNode()).isEmpty());
    // Four shapes without entries or with mixed content: a self-closed element, an empty one, one
    // holding just indentation, and one where an x child stands beside the real entry.
    const XMLNode root = XMLNode::parseString("<a><l/><m></m><n>\n  </n><o>\n  <x>no</x>\n  <s>yes</s>\n</o></a>");
    ASSERT_FALSE(root.isEmpty());
    EXPECT_TRUE(fromXMLSL(root.getChildNode("missing")).isEmpty());
    EXPECT_TRUE(fromXMLSL(root.getChildNode("l")).isEmpty());
    EXPECT_TRUE(fromXMLSL(root.getChildNode("m")).isEmpty());
    EXPECT_TRUE(fromXMLSL(root.getChildNode("n")).isEmpty());
    // Only <s> children are entries; indentation between them is not.
    EXPECT_EQ(fromXMLSL(root.getChildNode("o")), QStringList{"yes"});
}

TEST(XmlTo, DefaultsForMissingAndUnreadableValues)
{
    // The default replaces a null string but not an empty one: an attribute that is present and
    // empty keeps its empty value.
    EXPECT_EQ(xmltoa(QString(), "d"), QString("d"));
    EXPECT_TRUE(xmltoa(QString()).isNull());
    EXPECT_EQ(xmltoa(QString(""), "d"), QString(""));
    EXPECT_EQ(xmltoa("v", "d"), QString("v"));

    struct BoolCase {
        QString value;
        bool expectedWithFalse;
        bool expectedWithTrue;
    };
    // Running each text with both defaults shows whether it was understood. Equal columns mean a
    // recognised word, in upper or lower case; differing columns, as for "2" or "on", mean the
    // default came through.
    const BoolCase bools[] = {
        {QString(), false, true},  {"", false, true},      {"1", true, true},     {"true", true, true},
        {"TRUE", true, true},      {"Yes", true, true},    {"0", false, false},   {"false", false, false},
        {"False", false, false},   {"NO", false, false},   {"2", false, true},    {"on", false, true},
        {"-1", false, true},       {"t", false, true},
    };
    for (const BoolCase& c : bools) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(xmltob(c.value, false), c.expectedWithFalse);
        EXPECT_EQ(xmltob(c.value, true), c.expectedWithTrue);
    }

    struct IntCase {
        QString value;
        int expected; // with default 7
    };
    // The default 7 is no input's own value, so it proves a fallback. The whole text must be a
    // decimal int: "12abc" and 2147483648, one past the maximum, both give 7. The minimum is
    // written as a subtraction because 2147483648 alone does not fit an int.
    const IntCase ints[] = {
        {QString(), 7},   {"", 7},           {"0", 0},           {"42", 42},        {"-3", -3},
        {"+5", 5},        {"abc", 7},        {"12abc", 7},       {"1.5", 7},        {"0x10", 7},
        {"2147483647", 2147483647},          {"2147483648", 7},  {"-2147483648", -2147483647 - 1},
    };
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(xmltoi(c.value, 7), c.expected);
    }

    struct DoubleCase {
        QString value;
        double expected; // with default 2.5
    };
    // As with the integers, a partly numeric text is refused as a whole: "3.68abc" gives 2.5, not
    // 3.68, and a decimal comma is not accepted.
    const DoubleCase doubles[] = {
        {QString(), 2.5}, {"", 2.5},   {"0", 0},     {"3.01", 3.01}, {"-1e3", -1000},
        {"1,5", 2.5},     {"x", 2.5},  {"3.68abc", 2.5},
    };
    for (const DoubleCase& c : doubles) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_DOUBLE_EQ(xmltof(c.value, 2.5), c.expected);
    }
}

// Copies the result into a QByteArray, because the tool keeps ownership and its next decode
// replaces the bytes.
QByteArray decoded(XMLParserBase64Tool& tool, const QString& text)
{
    // Starts at -1 so that a decode which never writes the count fails the check below.
    int size = -1;
    unsigned char* p = tool.decode(text, &size);
    EXPECT_GE(size, 0);
    if (!p) {
        EXPECT_EQ(size, 0);
        return QByteArray();
    }
    return QByteArray(reinterpret_cast<const char*>(p), size);
}

TEST(XMLParserBase64Tool, DecodesStandardBase64SkippingOtherCharacters)
{
    struct Case {
        QString text;
        QByteArray bytes;
    };
    // Missing padding is tolerated, and the first padding ends the data, so "TQ==TWFu" gives just
    // "M". For "+/+/" the sextets 62, 63, 62, 63 join to the bytes FB FF BF. The results with high
    // or zero bytes are built with an explicit length, since a zero byte would end a C string.
    const Case cases[] = {
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"TWE", "Ma"},
        {"TWFuTWFu", "ManMan"},
        {"TQ==TWFu", "M"},
        {"TW\nFu\r\n\tTW E=\n", "ManMa"},
        {"  TWFu  ", "Man"},
        {"+/+/", QByteArray("\xFB\xFF\xBF", 3)},
        {"AAAA", QByteArray(3, '\0')},
    };
    XMLParserBase64Tool tool;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(decoded(tool, c.text), c.bytes);
    }
}

TEST(XMLParserBase64Tool, NothingToDecodeGivesNullAndZero)
{
    XMLParserBase64Tool tool;
    // Null, empty, blank, padding alone and characters outside the alphabet all yield no byte, and
    // must then give a null pointer together with a count of 0.
    for (const QString& text : {QString(), QString(""), QString(" \n\t"), QString("===="), QString("!*")}) {
        SCOPED_TRACE(text.toStdString());
        int size = -1;
        EXPECT_EQ(tool.decode(text, &size), nullptr);
        EXPECT_EQ(size, 0);
    }
    // The count is optional.
    const unsigned char* p = tool.decode("TWFu");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(p), 3), QByteArray("Man"));
}

TEST(XMLParserBase64Tool, AllByteValuesRoundTripWithLineBreaks)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    // 256 + 100 = 356 bytes, which leaves a remainder of 2 when divided by 3, so the encoded text
    // also ends in padding.
    all += all.left(100);
    const QByteArray encoded = all.toBase64();
    QString wrapped;
    // The 476 encoded characters make six lines of 76 and one of 20, each followed by a line break
    // and indentation that decoding has to skip.
    for (int i = 0; i < encoded.size(); i += 76)
        wrapped += QString::fromLatin1(encoded.mid(i, 76)) + "\r\n    ";
    XMLParserBase64Tool tool;
    EXPECT_EQ(decoded(tool, wrapped), all);
    // The next decode replaces the bytes the tool holds.
    EXPECT_EQ(decoded(tool, "TQ=="), QByteArray("M"));
}

} // namespace
