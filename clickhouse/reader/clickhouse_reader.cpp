#include "clickhouse_reader.h"

#include "clickhouse_thread.h"
#include "clickhouse/transport/curl_engine.h"

#include "host/xml_tools.h"

#include <QTextStream>

ClickHouseReader::ClickHouseReader(XMLNode node, GlobalParameters* parameters)
    : DescribedAction(node, parameters), curlEngine(&processCurlEngine())
{
    pinLayoutA = 1;
    inputPinCount = 0;
    pinLayoutB = 0;

    ClickHouseLogin::readXML(node, parameters);
    sql = node.getChildNode("sql").getText();
    // A missing or empty sql element gives an empty string, not a null one.
    if (sql.isNull())
        sql = QString(QLatin1String(""));
    bufferSize = xmltoi(node.getAttribute("bufferSize"), 10);
    retry = xmltoi(node.getAttribute("retry"), 5);
    authenMode = xmltoi(node.getAttribute("authenMode"), 0);
    debug = xmltob(node.getAttribute("debug"), false);
    trim = xmltob(node.getAttribute("trim"), true);
    readOnly = xmltob(node.getAttribute("readOnly"), true);
    noWarning = xmltob(node.getAttribute("noWarning"), false);
    operation = xmltoi(node.getAttribute("operation"), 0);
    col = xmltoa(node.getAttribute("col"), QString(QLatin1String("")));
}

ClickHouseReader::~ClickHouseReader()
{
    // Within a destructor this virtual call resolves to this class's own close(), not to one in a
    // derived class.
    close();
}

void ClickHouseReader::save(QTextStream& out, const QString& indent)
{
    ToXMLStringTool& xml = ToXMLStringTool::instance();
    saveAI(out, indent, 3.68);
    if (operation != 0)
        out << " operation='" << operation << '\'';
    // The 10 must match the constructor's default: with another value there, an omitted size would
    // be read back changed.
    if (bufferSize != 10)
        out << " bufferSize='" << bufferSize << '\'';
    if (retry != 5)
        out << " retry='" << retry << '\'';
    if (authenMode != 0)
        out << " authenMode='1'";
    ClickHouseLogin::writeXML(out, globalParameters);
    if (debug)
        out << " debug='1'";
    if (!trim)
        out << " trim='0'";
    if (!readOnly)
        out << " readOnly='0'";
    if (noWarning)
        out << " noWarning='1'";
    if (!col.isEmpty())
        out << " col='" << xml.toXML(col) << '\'';
    out << ">\n<sql>" << xml.toXML(sql) << "</sql>\n</ClickHouse>\n";
    // Comes after the last toXML() call, once the converted text is in the stream.
    xml.freeBuffer();
}
