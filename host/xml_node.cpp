/*
 * Parses XML into a tree of elements and answers queries through light node handles. Both parse
 * functions give readDocument() the reader and the very text it reads, so that the reader's
 * offsets can be used to look at the source of a token. The root owns all other elements; a handle
 * holds a shared pointer to the root and a plain pointer to its own element, so the tree lives as
 * long as one handle does. Failed lookups give an empty node, a null string or zero.
 */
#include "xml_node.h"

#include <QFile>
#include <QTextCodec>
#include <QXmlStreamReader>

#include <memory>
#include <utility>
#include <vector>

struct XMLNode::Element {
    QString name;
    QVector<QPair<QString, QString>> attributes;
    // In document order. The pointers stay good while the root's owned list grows, because that
    // list holds unique_ptrs and the elements themselves do not move.
    std::vector<const Element*> children;
    QString rawText; // null while no character data was seen
    // Whether the text opens / closes with a line break written as such (a
    // break written as a character reference is data, never layout).
    bool opensWithLiteralBreak = false;
    bool closesWithLiteralBreak = false;
    qint64 line = 0;
    // Only the root owns nodes: a flat list keeps destruction iterative
    // however deep the document nests.
    std::vector<std::unique_ptr<Element>> owned;
};

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Whether the source of a text token starts with a line break (after blanks,
// inside a CDATA section too), not with a reference to one.
bool startsWithLiteralBreak(QStringRef raw)
{
    // For two blanks, a CDATA opening, one blank and a line break, i goes 0, 2, 11, 12 and lands
    // on the break: true. A text that starts with a character reference stops at its "&": false.
    int i = 0;
    while (i < raw.size() && isBlank(raw.at(i)))
        ++i;
    if (raw.mid(i).startsWith(QLatin1String("<![CDATA["))) {
        i += 9;
        while (i < raw.size() && isBlank(raw.at(i)))
            ++i;
    }
    return i < raw.size() && isBreak(raw.at(i));
}

bool endsWithLiteralBreak(QStringRef raw)
{
    int end = raw.size();
    while (end > 0 && isBlank(raw.at(end - 1)))
        --end;
    if (raw.left(end).endsWith(QLatin1String("]]>"))) {
        end -= 3;
        while (end > 0 && isBlank(raw.at(end - 1)))
            --end;
    }
    return end > 0 && isBreak(raw.at(end - 1));
}

// Reads the whole document; returns the root or null with *error set.
// source: the text the reader reads, to tell line breaks from references.
QSharedPointer<XMLNode::Element> readDocument(QXmlStreamReader& reader, const QString& source, QString* error)
{
    // Names are kept as written, prefix included, and a prefix needs no declaration.
    reader.setNamespaceProcessing(false);
    QSharedPointer<XMLNode::Element> root;
    std::vector<XMLNode::Element*> open;
    qint64 offset = 0; // in source, after the last token
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        const qint64 tokenStart = offset;
        // The offset after this token is also the start of the next one, so it must be updated for
        // every token, including those the switch ignores.
        offset = reader.characterOffset();
        switch (token) {
        case QXmlStreamReader::StartElement: {
            XMLNode::Element* e;
            if (!root) {
                root.reset(new XMLNode::Element);
                e = root.data();
            } else {
                root->owned.push_back(std::make_unique<XMLNode::Element>());
                e = root->owned.back().get();
                // The reader raises an error on a second root element, so open has a parent here.
                open.back()->children.push_back(e);
            }
            e->name = reader.qualifiedName().toString();
            const QXmlStreamAttributes attributes = reader.attributes();
            e->attributes.reserve(attributes.size());
            for (const QXmlStreamAttribute& a : attributes)
                e->attributes.append(qMakePair(a.qualifiedName().toString(), a.value().toString()));
            e->line = reader.lineNumber();
            open.push_back(e);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            // Character data outside the root belongs to no element and is dropped.
            if (!open.empty()) {
                XMLNode::Element* e = open.back();
                QStringRef raw = source.midRef(int(tokenStart), int(offset - tokenStart));
                // The reader has already taken the "<" that ends plain text.
                if (!reader.isCDATA() && raw.endsWith(QLatin1Char('<')))
                    raw.chop(1);
                // Child elements, comments and CDATA sections split a text into several tokens.
                // Only the first may set the opening flag, while the closing flag is overwritten
                // each time so that the last token decides it.
                if (e->rawText.isNull()) {
                    e->rawText = QLatin1String("");
                    e->opensWithLiteralBreak = startsWithLiteralBreak(raw);
                }
                e->closesWithLiteralBreak = endsWithLiteralBreak(raw);
                e->rawText += reader.text();
            }
            break;
        default:
            break;
        }
    }
    // An error can come after part of the tree was built; that part is freed with root on return,
    // so callers get a whole document or nothing.
    if (reader.hasError()) {
        if (error)
            *error = QStringLiteral("XML error at line %1, column %2: %3")
                         .arg(reader.lineNumber())
                         .arg(reader.columnNumber())
                         .arg(reader.errorString());
        return QSharedPointer<XMLNode::Element>();
    }
    if (error)
        error->clear();
    return root;
}

} // namespace

XMLNode XMLNode::parseString(const QString& text, QString* error)
{
    QXmlStreamReader reader(text);
    QSharedPointer<Element> root = readDocument(reader, text, error);
    if (!root)
        return XMLNode();
    // Fetched before the call below: within one argument list, std::move(root) could empty root
    // before its pointer is read.
    const Element* e = root.data();
    return XMLNode(std::move(root), e);
}

XMLNode XMLNode::parseFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open \"%1\": %2").arg(path, file.errorString());
        return XMLNode();
    }
    // Decoded here as the reader would (byte order mark, else the declared
    // encoding, else UTF-8), so that its offsets point into the text.
    const QByteArray bytes = file.readAll();
    // Gives the null default when the bytes have no byte order mark, which leads on to the
    // declaration.
    QTextCodec* codec = QTextCodec::codecForUtfText(bytes, nullptr);
    if (!codec) {
        QXmlStreamReader declaration(bytes);
        if (declaration.readNext() == QXmlStreamReader::StartDocument && !declaration.documentEncoding().isEmpty())
            codec = QTextCodec::codecForName(declaration.documentEncoding().toLatin1());
    }
    // Also reached when the declaration names an encoding Qt has no codec for.
    if (!codec)
        codec = QTextCodec::codecForName("UTF-8");
    const QString text = codec->toUnicode(bytes);
    QXmlStreamReader reader(text);
    QSharedPointer<Element> root = readDocument(reader, text, error);
    if (!root) {
        // The two-string form of arg() fills both places in one pass, so a "%2" inside the path is
        // not taken for a place marker.
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, *error);
        return XMLNode();
    }
    const Element* e = root.data();
    return XMLNode(std::move(root), e);
}

QString XMLNode::getName() const
{
    return element ? element->name : QString();
}

QString XMLNode::getAttribute(const char* name) const
{
    if (!element || !name)
        return QString();
    // Reads name as Latin-1; attribute names with other characters need the QString overload.
    const QLatin1String wanted(name);
    for (const auto& a : element->attributes)
        if (a.first == wanted)
            return a.second;
    return QString();
}

QString XMLNode::getAttribute(const QString& name) const
{
    if (!element)
        return QString();
    for (const auto& a : element->attributes)
        if (a.first == name)
            return a.second;
    return QString();
}

int XMLNode::nAttribute() const
{
    return element ? element->attributes.size() : 0;
}

QString XMLNode::getAttributeName(int i) const
{
    if (!element || i < 0 || i >= element->attributes.size())
        return QString();
    return element->attributes.at(i).first;
}

QString XMLNode::getAttributeValue(int i) const
{
    if (!element || i < 0 || i >= element->attributes.size())
        return QString();
    return element->attributes.at(i).second;
}

int XMLNode::nChildNode() const
{
    return element ? int(element->children.size()) : 0;
}

int XMLNode::nChildNode(const char* name) const
{
    if (!element || !name)
        return 0;
    const QLatin1String wanted(name);
    int n = 0;
    for (const Element* c : element->children)
        if (c->name == wanted)
            ++n;
    return n;
}

XMLNode XMLNode::getChildNode(int i) const
{
    if (!element || i < 0 || size_t(i) >= element->children.size())
        return XMLNode();
    return XMLNode(root, element->children[size_t(i)]);
}

XMLNode XMLNode::getChildNode(const char* name, int i) const
{
    if (!element || !name || i < 0)
        return XMLNode();
    const QLatin1String wanted(name);
    // i counts down on name matches only, since && skips the decrement for other children. With i
    // = 1 and children a, b, a, the first a lowers i to 0, b is passed over and the second a is
    // returned.
    for (const Element* c : element->children)
        if (c->name == wanted && i-- == 0)
            return XMLNode(root, c);
    return XMLNode();
}

QString XMLNode::getText() const
{
    if (!element || element->rawText.isNull())
        return QString();
    const QString& raw = element->rawText;
    const int n = raw.size();
    int begin = 0;
    while (begin < n && isBlank(raw.at(begin)))
        ++begin;
    // Without a literal opening break begin goes back to 0, so the indentation of a one-line text
    // is kept. The flag is needed because a break from a character reference is also a plain LF in
    // raw.
    begin = (element->opensWithLiteralBreak && begin < n && raw.at(begin) == QLatin1Char('\n')) ? begin + 1 : 0;
    int end = n;
    while (end > 0 && isBlank(raw.at(end - 1)))
        --end;
    end = (element->closesWithLiteralBreak && end > 0 && raw.at(end - 1) == QLatin1Char('\n')) ? end - 1 : n;
    // For blank, break, blank, begin is 2 and end is 1. Unclamped, the length of -1 would make
    // mid() return everything from begin on, here the last blank; clamped, the text is empty.
    if (end < begin) // one line break both opens and closes the text
        end = begin;
    if (begin == 0 && end == n)
        return raw;
    return raw.mid(begin, end - begin);
}

QString XMLNode::getRawText() const
{
    return element ? element->rawText : QString();
}

qint64 XMLNode::lineNumber() const
{
    return element ? element->line : 0;
}
