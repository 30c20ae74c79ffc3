/*
 * Moves the writer's settings between the action's XML element and its members. The constructor
 * reads them, giving a missing attribute or child its default; save() writes them back and leaves
 * out most values that equal their default. The two sides must therefore agree on names and
 * defaults, or a saved setting changes when it is loaded again. The SQL text has its own escaping,
 * so that it stays readable in the saved document.
 */
#include "oracle_writer.h"

#include "host/xml_tools.h"

#include <QTextStream>

namespace {

// The constructor falls back to these texts and save() omits an attribute equal to them. Changing
// one also changes what already saved documents without that attribute mean.
const char* const defaultStatusName = "Oracle_Status_1";
const char* const defaultDateFormat = "YYYYMMDD";
const char* const defaultDateTimeFormat = "YYYYMMDD HH24:MI:SS";
const char* const defaultTimeFormat = "HH24:MI:SS";

// Judges a single UTF-16 unit. Surrogates pass, since 0xD800 is above 0x20 and is not one of the
// two excluded values, so the caller has to deal with them itself.
bool isXmlChar(ushort u)
{
    return u >= 0x20 ? (u != 0xFFFE && u != 0xFFFF) : (u == '\t' || u == '\n' || u == '\r');
}

// The statement as the content of its element: "&" and "<" as references,
// everything else as typed, except what would make the document unreadable
// (or be changed by reading it): "]]>" and carriage returns go as
// references, characters XML cannot hold become U+FFFD.
QString sqlElementText(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    const int n = sql.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        const ushort u = c.unicode();
        // A lone ">" stays as typed, so "a > b" is untouched; only one that follows two closing
        // brackets is replaced. The look back reads the source text, not the output built so far.
        if (u == '&')
            out += QLatin1String("&amp;");
        else if (u == '<')
            out += QLatin1String("&lt;");
        else if (u == '>' && i >= 2 && sql.at(i - 1) == QLatin1Char(']') && sql.at(i - 2) == QLatin1Char(']'))
            out += QLatin1String("&gt;");
        else if (u == '\r')
            out += QLatin1String("&#xD;");
        else if (c.isHighSurrogate() && i + 1 < n && sql.at(i + 1).isLowSurrogate()) {
            // A complete pair is copied as two units and the index moves past the second. This
            // test has to come before the one for single surrogates, which would otherwise turn
            // both halves into U+FFFD.
            out += c;
            out += sql.at(++i);
        } else if (c.isSurrogate() || !isXmlChar(u))
            out += QChar(0xFFFD);
        else
            out += c;
    }
    return out;
}

} // namespace

OracleWriter::OracleWriter(XMLNode node, GlobalParameters* parameters) : DescribedAction(node, parameters)
{
    pinLayoutA = 2;
    inputPinCount = 1;
    pinLayoutB = 2;

    connection.readXML(node, this);
    operation = xmltoi(node.getAttribute("operation"), Insert);
    table = xmltoa(node.getAttribute("table"), QStringLiteral(""));
    keyCols = fromXMLSL(node.getChildNode("keyCols"));
    updateCols = fromXMLSL(node.getChildNode("updateCols"));
    timeCols = fromXMLSL(node.getChildNode("timeCols"));
    writeAllColumns = xmltob(node.getAttribute("writeAllColumns"), true);
    writeAllRows = xmltob(node.getAttribute("writeAllRows"), true);
    testCol = xmltoa(node.getAttribute("testCol"), QStringLiteral(""));
    testValue = xmltoa(node.getAttribute("testValue"), QStringLiteral(""));
    statusName = xmltoa(node.getAttribute("statusName"), QLatin1String(defaultStatusName));
    errorMode = xmltoi(node.getAttribute("errorMode"), AlwaysAbort);
    autoSQL = xmltob(node.getAttribute("autoSQL"), true);
    SQL = xmltoa(node.getChildNode("SQL").getText(), QStringLiteral(""));
    dateFormat = xmltoa(node.getAttribute("dateFormat"), QLatin1String(defaultDateFormat));
    dateTimeFormat = xmltoa(node.getAttribute("dateTimeFormat"), QLatin1String(defaultDateTimeFormat));
    timeFormat = xmltoa(node.getAttribute("timeFormat"), QLatin1String(defaultTimeFormat));
    minimumBind = xmltoi(node.getAttribute("minimumBind"), 0);
    allowStrangeChars = xmltob(node.getAttribute("allowStrangeChars"), false);
}

void OracleWriter::save(QTextStream& out, const QString& indent)
{
    saveAI(out, indent, 3.01);
    connection.writeXML(out);
    ToXMLStringTool& xml = ToXMLStringTool::instance();
    // From here to the line that writes ">", everything goes into the start tag, so a new
    // attribute belongs above that line and a new child element below it.
    if (allowStrangeChars)
        out << " allowStrangeChars='1'";
    if (statusName != QLatin1String(defaultStatusName))
        out << " statusName='" << xml.toXML(statusName) << '\'';
    if (!writeAllRows)
        out << " writeAllRows='0'";
    if (!writeAllColumns)
        out << " writeAllColumns='0'";
    if (!testCol.isEmpty())
        out << " testCol='" << xml.toXML(testCol) << '\'';
    if (!testValue.isEmpty())
        out << " testValue='" << xml.toXML(testValue) << '\'';
    if (!autoSQL)
        out << " autoSQL='0'";
    if (minimumBind != 0)
        out << " minimumBind='" << QString::number(minimumBind) << '\'';
    if (dateFormat != QLatin1String(defaultDateFormat))
        out << " dateFormat='" << xml.toXML(dateFormat) << '\'';
    if (dateTimeFormat != QLatin1String(defaultDateTimeFormat))
        out << " dateTimeFormat='" << xml.toXML(dateTimeFormat) << '\'';
    if (timeFormat != QLatin1String(defaultTimeFormat))
        out << " timeFormat='" << xml.toXML(timeFormat) << '\'';
    if (errorMode != AlwaysAbort)
        out << " errorMode='1'";
    // Operation and table are written even when they hold their defaults.
    out << " operation='" << QString::number(operation) << '\'';
    out << " table='" << xml.toXML(table) << '\'';
    out << ">\n  <keyCols>" << toXML(keyCols) << "</keyCols>\n  <updateCols>" << toXML(updateCols)
        << "</updateCols>\n";
    if (!timeCols.isEmpty())
        out << "  <timeCols>" << toXML(timeCols) << "</timeCols>\n";
    // The custom statement is saved whenever there is one, even while autoSQL is on, so switching
    // to the generated statement does not lose it.
    if (!SQL.isEmpty())
        out << "  <SQL>" << sqlElementText(SQL) << "</SQL>\n";
    out << "</upsertOCI>\n";
    // The shared conversion tool is used up to the last list above, so its buffer is given back
    // only here.
    xml.freeBuffer();
}
