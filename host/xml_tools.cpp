/*
 * Turns values into XML text on saving and back on loading. needsEscape() picks the characters
 * that cannot go as they are and appendEscaped() writes their replacements, for single texts and
 * for string lists alike. The two tool classes keep their result in a member that the next call
 * overwrites. The xmlto* functions convert attribute strings and fall back on the caller's
 * default, and fromXMLSL() reads back what the list form of toXML() wrote.
 */
#include "xml_tools.h"

#include "xml_node.h"

namespace {

const QChar replacementChar(0xFFFD);

// Whether c must be written differently from itself.
bool needsEscape(QChar c)
{
    const ushort u = c.unicode();
    if (u < 0x20)
        return true;
    switch (u) {
    case '&':
    case '<':
    case '>':
    case '"':
    case '\'':
    case 0xFFFE:
    case 0xFFFF:
        return true;
    default:
        // True for valid pairs too, as one unit alone cannot tell; appendEscaped() looks at the
        // next unit and copies a proper pair unchanged.
        return c.isSurrogate();
    }
}

// Tab and line breaks go as references: a reader turns them into blanks in
// attribute values and CR LF into LF in texts. Other characters XML 1.0 cannot
// hold (no form of them reads back) become U+FFFD, so the document still loads.
void appendEscaped(QString& out, const QString& text)
{
    const int n = text.size();
    const QChar* s = text.constData();
    for (int i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (!needsEscape(c)) {
            out += c;
            continue;
        }
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        case '\t': out += QLatin1String("&#x9;"); break;
        case '\n': out += QLatin1String("&#xA;"); break;
        case '\r': out += QLatin1String("&#xD;"); break;
        default:
            // The bound on i + 1 matters for a high surrogate at the very end, which counts as
            // unpaired. The low half is consumed here, or the loop would meet it alone and replace
            // it.
            if (c.isHighSurrogate() && i + 1 < n && s[i + 1].isLowSurrogate()) {
                out += c;
                out += s[++i];
            } else {
                out += replacementChar;
            }
        }
    }
}

int base64Value(ushort c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

unsigned char* XMLParserBase64Tool::decode(const QString& text, int* size)
{
    bytes.clear();
    // Four characters make three bytes, and the extra 3 cover the remainder: 10 characters reserve
    // 9 bytes and yield at most 7.
    bytes.reserve(text.size() / 4 * 3 + 3);
    quint32 bits = 0;
    int nBits = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('='))
            break; // padding ends the data
        const int v = base64Value(c.unicode());
        if (v < 0)
            continue;
        // Only the low nBits bits are still pending, so older bits shifted out at the top do no
        // harm. Values 19 and 22 give 1238 with 12 bits; 1238 >> 4 is 77, the first byte, and 4
        // bits wait for the next character. Bits left over at the end are dropped.
        bits = (bits << 6) | quint32(v);
        nBits += 6;
        if (nBits >= 8) {
            nBits -= 8;
            bytes.append(char((bits >> nBits) & 0xFF));
        }
    }
    if (size)
        *size = bytes.size();
    if (bytes.isEmpty())
        return nullptr;
    return reinterpret_cast<unsigned char*>(bytes.data());
}

ToXMLStringTool& ToXMLStringTool::instance()
{
    thread_local ToXMLStringTool tool;
    return tool;
}

const QString& ToXMLStringTool::toXML(const QString& text)
{
    const QChar* s = text.constData();
    const QChar* end = s + text.size();
    while (s != end && !needsEscape(*s))
        ++s;
    if (s == end) {
        buffer = text; // nothing to escape: share the text
        return buffer;
    }
    const QString source = text; // text may be this buffer
    buffer.clear();
    buffer.reserve(source.size() + 16);
    appendEscaped(buffer, source);
    return buffer;
}

void ToXMLStringTool::freeBuffer()
{
    buffer = QString();
}

QString xmltoa(const QString& value, const QString& defaultValue)
{
    // Only null counts as missing; an attribute that is present but empty stays empty.
    return value.isNull() ? defaultValue : value;
}

bool xmltob(const QString& value, bool defaultValue)
{
    // Blanks around the word are ignored. A null value stays without a match below and so gets the
    // default.
    const QString v = value.trimmed();
    if (v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
        || v.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
        return true;
    if (v == QLatin1String("0") || v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0
        || v.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0)
        return false;
    return defaultValue;
}

int xmltoi(const QString& value, int defaultValue)
{
    bool ok = false;
    // Fails as a whole on "2.5" or on a number beyond the int range, so the default is returned
    // and not a partial or clipped value.
    const int v = value.toInt(&ok, 10);
    return ok ? v : defaultValue;
}

double xmltof(const QString& value, double defaultValue)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    return ok ? v : defaultValue;
}

QString toXML(const QStringList& list)
{
    QString out;
    for (const QString& entry : list) {
        out += QLatin1String("<s>");
        appendEscaped(out, entry);
        out += QLatin1String("</s>");
    }
    return out;
}

QStringList fromXMLSL(const XMLNode& listElement)
{
    QStringList list;
    const int n = listElement.nChildNode();
    for (int i = 0; i < n; ++i) {
        const XMLNode child = listElement.getChildNode(i);
        if (child.getName() != QLatin1String("s"))
            continue;
        const QString text = child.getRawText();
        // An empty entry is written as an element without text, whose raw text reads back as null;
        // it is added as an empty string so that the list keeps its length and order.
        list.append(text.isNull() ? QString(QLatin1String("")) : text);
    }
    return list;
}
