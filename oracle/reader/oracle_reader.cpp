#include "oracle_reader.h"

#include "host/xml_tools.h"

#include <QTextStream>

namespace {

// Documents up to this version used the old column type mapping.
const double lastOldMappingVersion = 3.01;

} // namespace

OracleReader::OracleReader(XMLNode node, GlobalParameters* parameters) : DescribedAction(node, parameters)
{
    pinLayoutA = 1;
    pinLayoutB = 0;

    connection.readXML(node, this);
    mode = xmltoi(node.getAttribute("mode"), 0);
    // isSelect='0' asks for a statement without result; save writes mode instead.
    if (!xmltob(node.getAttribute("isSelect"), true))
        mode = 1;
    trim = xmltob(node.getAttribute("trim"), true);
    newMode = xmltob(node.getAttribute("newMode"), !parameters || parameters->fileVersion > lastOldMappingVersion);
    dateFormat = xmltoi(node.getAttribute("dateFormat"), 0);
    numIsFloat = xmltob(node.getAttribute("numIsFloat"), false);
    debug = xmltob(node.getAttribute("debug"), false);
    SQLCol = xmltoa(node.getAttribute("SQLCol"), QStringLiteral("sql"));
    // An absent statement is an empty one, so that it is still prepared (and
    // refused by the database) instead of being skipped.
    SQL = xmltoa(node.getChildNode(0).getText(), QStringLiteral(""));
}

void OracleReader::save(QTextStream& out, const QString& indent)
{
    double version = 2.54;
    if (debug)
        version = 3.46;
    else if (mode != 0)
        version = 3.15;
    else if (newMode)
        version = 3.02;
    saveAI(out, indent, version);
    connection.writeXML(out);
    ToXMLStringTool& xml = ToXMLStringTool::instance();
    if (mode != 0)
        out << " mode='" << QString::number(mode) << '\'';
    if (!newMode)
        out << " newMode='0'";
    if (!trim)
        out << " trim='0'";
    // The value itself: only 1 means "date only", so any other value must not
    // turn into 1 on the next load.
    if (dateFormat != 0)
        out << " dateFormat='" << QString::number(dateFormat) << '\'';
    if (numIsFloat)
        out << " numIsFloat='1'";
    if (debug)
        out << " debug='1'";
    if (SQLCol != QLatin1String("sql"))
        out << " SQLCol='" << xml.toXML(SQLCol) << '\'';
    out << ">\n<SQL>\n" << xml.toXML(SQL) << "\n</SQL>\n</OracleOCI>\n";
    xml.freeBuffer();
}
