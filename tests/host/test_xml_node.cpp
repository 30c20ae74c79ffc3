/*
 * Parses XML from strings and files and queries the resulting tree. XMLNode is a handle: children
 * are reached by index or by name and index, and a child keeps its tree alive. A failed parse or a
 * lookup that finds nothing gives an empty node, and null strings stand for what is absent, as
 * distinct from empty ones. getText applies a trimming rule that fits the way values are written,
 * with a line break on each side, so that text escaped by ToXMLStringTool comes back unchanged.
 */
#include "host/xml_node.h"
#include "host/xml_tools.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Uses EXPECT because the ASSERT_ macros return without a value and do not compile in a function
// that returns one. After a failure the caller gets an empty node, which can still be queried.
XMLNode parse(const QString& text)
{
    QString error;
    XMLNode node = XMLNode::parseString(text, &error);
    EXPECT_FALSE(node.isEmpty()) << "document: " << text.toStdString() << "\nerror: " << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    return node;
}

TEST(XMLNode, MissingAttributeIsNullAndEmptyOneIsNot)
{
    const XMLNode node = parse("<a empty='' blank=\" \" value='v'/>");
    EXPECT_TRUE(node.getAttribute("missing").isNull());
    EXPECT_TRUE(node.getAttribute(QStringLiteral("missing")).isNull());
    EXPECT_FALSE(node.getAttribute("empty").isNull());
    // QString compares null and empty as equal, hence the separate isNull check before it.
    EXPECT_EQ(node.getAttribute("empty"), QString(""));
    EXPECT_EQ(node.getAttribute("blank"), QString(" "));
    EXPECT_EQ(node.getAttribute(QStringLiteral("value")), QString("v"));
    // The defaults only apply to a missing attribute.
    EXPECT_EQ(xmltoa(node.getAttribute("missing"), "dflt"), QString("dflt"));
    EXPECT_EQ(xmltoa(node.getAttribute("empty"), "dflt"), QString(""));

    // Attributes keep document order, and an index outside 0 to 2 gives null.
    ASSERT_EQ(node.nAttribute(), 3);
    EXPECT_EQ(node.getAttributeName(0), QString("empty"));
    EXPECT_EQ(node.getAttributeName(2), QString("value"));
    EXPECT_EQ(node.getAttributeValue(2), QString("v"));
    EXPECT_TRUE(node.getAttributeName(3).isNull());
    EXPECT_TRUE(node.getAttributeValue(-1).isNull());
}

// Values as a user can type them; each must come back unchanged from an
// attribute (either quote) and from element text written the way actions do.
const QString roundTripValues[] = {
    QString(""),
    QStringLiteral("plain"),
    QStringLiteral("a&b<c>d\"e'f"),
    QStringLiteral("&amp; &lt; is not an entity here"),
    QStringLiteral("]]> and <![CDATA[ x ]]>"),
    QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 \xC5\x93uvre \xE6\x97\xA5\xE6\x9C\xAC"),
    QString::fromUtf8("clef \xF0\x9D\x84\x9E smile \xF0\x9F\x98\x80"),
    QStringLiteral("line1\nline2\r\nline3\rline4"),
    QStringLiteral("\tcol1\tcol2\t"),
    QStringLiteral("  leading and trailing  "),
    QStringLiteral("\n\n  a\n\n"),
    QStringLiteral("\n x"),
    QStringLiteral(" \n"),
    QStringLiteral("\r\n"),
    QStringLiteral("SELECT *\n  FROM t\n WHERE a < 3 AND b > 'x' -- \"q\""),
};

TEST(XMLNode, EscapedValuesRoundTripInAttributesAndText)
{
    ToXMLStringTool& tool = ToXMLStringTool::instance();
    for (const QString& value : roundTripValues) {
        SCOPED_TRACE(value.toStdString());
        // Single quotes here and double quotes below: toXML has to escape both. Line breaks in a
        // value must be written as references, as an XML parser turns a literal one in an
        // attribute into a space and reads \r\n as \n in text.
        QString doc = "<r single='" + tool.toXML(value) + "'";
        doc += " double=\"" + tool.toXML(value) + "\">\n";
        // The breaks around the value are dropped again by getText. For the empty value they are
        // the whole content, which makes the text empty and not null.
        doc += tool.toXML(value) + "\n</r>";
        const XMLNode node = parse(doc);
        EXPECT_EQ(node.getAttribute("single"), value);
        EXPECT_EQ(node.getAttribute("double"), value);
        EXPECT_EQ(node.getText(), value);
        EXPECT_FALSE(node.getText().isNull());
    }
    tool.freeBuffer();
}

TEST(XMLNode, TextTrimmingRule)
{
    struct Case {
        const char* content;
        const char* expected; // nullptr: null text
    };
    // At the start, blanks up to and including the first literal line break go; at the end, the
    // last line break and the blanks after it. Thus "  \n  x  \n  " gives "  x  ". One break goes
    // at each side, without a break nothing is trimmed, and a break written as a reference counts
    // as data. Text of child elements is left out. Content without characters or a CDATA section
    // is null, while an empty CDATA section gives an empty text.
    const Case cases[] = {
        {"", nullptr},
        {"<b/>", nullptr},
        {"x", "x"},
        {"\nx\n", "x"},
        {"\nx", "x"},
        {"x\n", "x"},
        {"\n", ""},
        {"\n\n", ""},
        {"\n  ", ""},
        {"  \n", ""},
        {"<![CDATA[]]>", ""},
        {"  \n  x  \n  ", "  x  "},
        {"\t\n\tx\t\n\t", "\tx\t"},
        {"\n\n\n  a\n\n\n", "\n\n  a\n\n"},
        {" x ", " x "},
        {"a \n b", "a \n b"},
        {" a\n", " a"},
        {"x\n y", "x\n y"},
        {"\r\n x \r\n", " x "},
        {"\n<![CDATA[<b>&\n]]>&amp;\n", "<b>&\n&"},
        {"x<b/>y<c>inner</c>z", "xyz"},
        // Saves write line breaks of the data as references: those are kept.
        {"&#xA;x&#xA;", "\nx\n"},
        {"&#xA;&#xA;x", "\n\nx"},
        {"\n&#xA;x&#xD;&#xA;\n", "\nx\r\n"},
        {"  &#xA;x", "  \nx"},
        {"<![CDATA[\nx\n]]>", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        const XMLNode node = parse(QStringLiteral("<a>") + QString::fromUtf8(c.content) + "</a>");
        // A null text needs its own check, because a comparison with an empty string would accept
        // it too.
        if (!c.expected)
            EXPECT_TRUE(node.getText().isNull()) << node.getText().toStdString();
        else
            EXPECT_EQ(node.getText(), QString::fromUtf8(c.expected));
    }
    EXPECT_TRUE(parse("<a/>").getText().isNull());
    // The raw view keeps everything.
    EXPECT_EQ(parse("<a>\n x \n</a>").getRawText(), QString("\n x \n"));
    EXPECT_TRUE(parse("<a/>").getRawText().isNull());
}

TEST(XMLNode, TextWrittenBetweenLineBreaksReadsBackExactly)
{
    // As written literally by hand or by a save that only escapes & and <.
    const QString texts[] = {"", "x", "\n\n  a\n\n", "\n", " \t", "\n x\n", "a\n\nb"};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // getText removes exactly the two breaks added here, so the value \n, read from three
        // breaks, comes back as one.
        const XMLNode root = parse("<doc>\n  <sql>\n" + text + "\n</sql>\n</doc>");
        EXPECT_EQ(root.getChildNode("sql").getText(), text);
    }
}

TEST(XMLNode, ChildrenNamesAndLines)
{
    const XMLNode root = parse(
        "<?xml version='1.0' encoding='UTF-8'?>\n"   // 1
        "<!-- saved -->\n"                           // 2
        "<doc version='2'>\n"                        // 3
        "  text <![CDATA[more]]>\n"                  // 4
        "  <item n='1'/>\n"                          // 5
        "  <!-- comment -->\n"                       // 6
        "  <other><item n='inner'/></other>\n"       // 7
        "  <item\n"                                  // 8
        "     n='2'>t</item>\n"                      // 9
        "  <?pi x?>\n"                               // 10
        "</doc>\n");
    EXPECT_EQ(root.getName(), QString("doc"));
    EXPECT_EQ(root.lineNumber(), 3);
    ASSERT_EQ(root.nChildNode(), 3); // elements only
    // Counts direct children: the item inside other is not included.
    EXPECT_EQ(root.nChildNode("item"), 2);
    EXPECT_EQ(root.nChildNode("missing"), 0);
    EXPECT_EQ(root.getChildNode(0).getAttribute("n"), QString("1"));
    EXPECT_EQ(root.getChildNode(0).lineNumber(), 5);
    EXPECT_EQ(root.getChildNode(1).getName(), QString("other"));
    EXPECT_EQ(root.getChildNode(1).lineNumber(), 7);
    // The index counts among children of that name, so 1 is the second item, not the second child.
    EXPECT_EQ(root.getChildNode("item", 1).getAttribute("n"), QString("2"));
    EXPECT_EQ(root.getChildNode("item", 1).lineNumber(), 9);
    EXPECT_EQ(root.getChildNode("item", 1).getText(), QString("t"));
    EXPECT_EQ(root.getChildNode("other").getChildNode("item").getAttribute("n"), QString("inner"));
    EXPECT_TRUE(root.getChildNode("item", 2).isEmpty());
    EXPECT_TRUE(root.getChildNode("item", -1).isEmpty());
    EXPECT_TRUE(root.getChildNode(3).isEmpty());
    EXPECT_TRUE(root.getChildNode(-1).isEmpty());
    EXPECT_TRUE(root.getChildNode("missing").isEmpty());
}

TEST(XMLNode, EmptyNodeAnswersEverythingWithNothing)
{
    const XMLNode node = XMLNode::emptyNode();
    EXPECT_TRUE(node.isEmpty());
    EXPECT_TRUE(node.getName().isNull());
    EXPECT_TRUE(node.getAttribute("a").isNull());
    EXPECT_EQ(node.nAttribute(), 0);
    EXPECT_EQ(node.nChildNode(), 0);
    EXPECT_EQ(node.nChildNode("a"), 0);
    EXPECT_TRUE(node.getChildNode(0).isEmpty());
    EXPECT_TRUE(node.getChildNode("a").isEmpty());
    EXPECT_TRUE(node.getText().isNull());
    EXPECT_EQ(node.lineNumber(), 0);
}

TEST(XMLNode, ChildKeepsItsTreeAlive)
{
    XMLNode child;
    {
        // root goes out of scope at the end of this block; child then holds the tree alone.
        const XMLNode root = parse("<a><b x='kept'>text</b></a>");
        child = root.getChildNode("b");
    }
    EXPECT_EQ(child.getAttribute("x"), QString("kept"));
    EXPECT_EQ(child.getText(), QString("text"));
}

TEST(XMLNode, MalformedDocumentsGiveEmptyNodeAndPosition)
{
    struct Case {
        const char* doc;
        int line;
    };
    const Case cases[] = {
        {"", 1},
        {"not xml", 1},
        {"<a>\n<b>\n</a>", 3},
        {"<a>\n\n  <b></c>\n</a>", 3},
        {"<a x='1' x='2'/>", 1},
        {"<a x=1/>", 1},
        {"<a>\n&undeclared;</a>", 2},
        {"<a/>\n<b/>", 2},
        {"<a>\n\n\n", 4},
        {"<a>&#x1;</a>", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        QString error = "stale";
        const XMLNode node = XMLNode::parseString(QString::fromUtf8(c.doc), &error);
        EXPECT_TRUE(node.isEmpty());
        EXPECT_TRUE(error.contains(QStringLiteral("line %1,").arg(c.line))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("column"))) << error.toStdString();
    }
    // A good parse clears an old message; no error argument is fine too.
    QString error = "stale";
    EXPECT_FALSE(XMLNode::parseString("<a/>", &error).isEmpty());
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(XMLNode::parseString("<a>").isEmpty());
}

TEST(XMLNode, DeeplyNestedDocumentParsesAndFrees)
{
    // Deep enough that one level of recursion per element, in parsing or freeing, could exhaust
    // the stack.
    const int depth = 20000;
    QString doc;
    for (int i = 0; i < depth; ++i)
        doc += "<e>";
    doc += "deep";
    for (int i = 0; i < depth; ++i)
        doc += "</e>";
    XMLNode node = parse(doc);
    // Starts at 1 because parse already returned the outermost element; 19999 steps lead to the
    // innermost. Each assignment replaces the handle that held the tree, which the child keeps
    // alive.
    for (int i = 1; i < depth && !node.isEmpty(); ++i)
        node = node.getChildNode(0);
    EXPECT_EQ(node.getText(), QString("deep"));
}

TEST(XMLNode, ParseFileReadsDeclaredEncodingAndReportsPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("doc.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // E9 is é in ISO-8859-1 but no complete character in UTF-8, so the declaration has to be
    // honoured. The \r\n pairs are read as \n and trimmed around the text, while &#xA; inside sql
    // is kept.
    file.write("<?xml version='1.0' encoding='ISO-8859-1'?>\r\n<doc name='caf\xE9'>\r\n\xE9t\xE9\r\n"
               "<sql>\xE9&#xA;</sql></doc>\n");
    file.close();

    QString error;
    const XMLNode root = XMLNode::parseFile(path, &error);
    ASSERT_FALSE(root.isEmpty()) << error.toStdString();
    EXPECT_EQ(root.getAttribute("name"), QString::fromUtf8("caf\xC3\xA9"));
    EXPECT_EQ(root.getText(), QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(root.getChildNode("sql").getText(), QString::fromUtf8("\xC3\xA9\n"));

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<doc>\n  <open>\n</doc>\n");
    file.close();
    EXPECT_TRUE(XMLNode::parseFile(path, &error).isEmpty());
    // Errors from a file carry its path besides the line.
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_TRUE(error.contains("line 3,")) << error.toStdString();

    const QString missing = dir.filePath("missing.xml");
    EXPECT_TRUE(XMLNode::parseFile(missing, &error).isEmpty());
    EXPECT_TRUE(error.contains(missing)) << error.toStdString();
}

} // namespace
