#include "xml_node.h"

#include <QFile>
#include <QXmlStreamReader>

#include <memory>
#include <utility>
#include <vector>

struct XMLNode::Element {
    QString name;
    QVector<QPair<QString, QString>> attributes;
    std::vector<const Element*> children;
    QString rawText; // null while no character data was seen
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

// Reads the whole document; returns the root or null with *error set.
QSharedPointer<XMLNode::Element> readDocument(QXmlStreamReader& reader, QString* error)
{
    reader.setNamespaceProcessing(false);
    QSharedPointer<XMLNode::Element> root;
    std::vector<XMLNode::Element*> open;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            XMLNode::Element* e;
            if (!root) {
                root.reset(new XMLNode::Element);
                e = root.data();
            } else {
                root->owned.push_back(std::make_unique<XMLNode::Element>());
                e = root->owned.back().get();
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
            if (!open.empty()) {
                QString& text = open.back()->rawText;
                if (text.isNull())
                    text = QLatin1String("");
                text += reader.text();
            }
            break;
        default:
            break;
        }
    }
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
    QSharedPointer<Element> root = readDocument(reader, error);
    if (!root)
        return XMLNode();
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
    QXmlStreamReader reader(&file);
    QSharedPointer<Element> root = readDocument(reader, error);
    if (!root) {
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
    begin = (begin < n && raw.at(begin) == QLatin1Char('\n')) ? begin + 1 : 0;
    int end = n;
    while (end > 0 && isBlank(raw.at(end - 1)))
        --end;
    end = (end > 0 && raw.at(end - 1) == QLatin1Char('\n')) ? end - 1 : n;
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
