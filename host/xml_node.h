// Read-only XML tree of a document, parsed with Qt's stream reader.
//
// - getAttribute gives a null QString when the attribute is missing, so the
//   xmlto* helpers can tell "absent" (take the default) from "empty".
// - getText gives the element's character data with entities resolved. A line
//   break that opens or closes the text, together with blanks next to it, is
//   not part of the text: actions write child texts as ">\n" text "\n<", and
//   hand-indented documents read back the same way. Only blanks before the
//   opening break and after the closing break go; all other blanks and breaks
//   are kept, so ">\n" text "\n<" gives back the text exactly. A break
//   written as a character reference ("&#xA;", as saves write the breaks of
//   a value) is always part of the text.
// - getRawText gives the same character data untrimmed (string list entries).
// - Nodes share their tree; copies are cheap.
#pragma once

#include <QSharedPointer>
#include <QString>
#include <QStringList>

class XMLNode {
public:
    XMLNode() = default; // the empty node
    static XMLNode emptyNode() { return XMLNode(); }
    // Parses a whole document and returns its root element; on failure the
    // empty node and, when error is given, a message naming line and column.
    static XMLNode parseString(const QString& text, QString* error = nullptr);
    static XMLNode parseFile(const QString& path, QString* error = nullptr);

    bool isEmpty() const { return !element; }
    QString getName() const;
    QString getAttribute(const char* name) const;
    QString getAttribute(const QString& name) const;
    int nAttribute() const;
    QString getAttributeName(int i) const;
    QString getAttributeValue(int i) const;

    int nChildNode() const;
    int nChildNode(const char* name) const;
    XMLNode getChildNode(int i) const;
    // The i-th child of that name, or the empty node.
    XMLNode getChildNode(const char* name, int i = 0) const;
    // Character data of the element, all text and CDATA children joined,
    // trimmed as above. Null when the element has no character data at all
    // (<a/>, <a></a>, <a><b/></a>); "<a>\n</a>" gives an empty, non-null text.
    QString getText() const;
    // The same character data as written (entities resolved), untrimmed.
    QString getRawText() const;
    // Line of the element's start tag in its document (1 for the first line;
    // for a tag spread over lines, the line its ">" is on). 0 for the empty node.
    qint64 lineNumber() const;

    struct Element;

private:
    explicit XMLNode(QSharedPointer<Element> root, const Element* e) : root(std::move(root)), element(e) {}
    QSharedPointer<Element> root;
    const Element* element = nullptr;
};

// Attribute values with defaults for missing (null) values.
QString xmltoa(const QString& value, const QString& defaultValue = QString());
// "1", "true", "yes" (any case) are true; "0", "false", "no" false; anything
// else, and a missing value, the default.
bool xmltob(const QString& value, bool defaultValue);
// A decimal integer; a missing or unreadable value gives the default.
int xmltoi(const QString& value, int defaultValue);
double xmltof(const QString& value, double defaultValue);

// String lists in element content: one <s> child per entry, its text escaped,
// so any entry round-trips (empty ones, commas, quotes, "<", blanks and line
// breaks at either end: entries are read untrimmed). An empty list is "".
// toXML gives the content to put between the list element's tags; fromXMLSL
// reads the <s> children in order, other children are ignored.
QString toXML(const QStringList& list);
QStringList fromXMLSL(const XMLNode& listElement);
