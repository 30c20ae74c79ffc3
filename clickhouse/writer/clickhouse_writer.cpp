/*
 * Moves the writer's settings between the action's XML node and its fields; sending rows is left
 * to the run methods. The constructor reads each attribute with a default, and save() leaves out
 * most attributes that equal theirs. The two must therefore agree: a default changed on one side
 * only would alter settings on the next load.
 */
#include "clickhouse_writer.h"

#include "host/xml_tools.h"

#include <QTextStream>

namespace {

QString defaultStatusName()
{
    return QStringLiteral("ClickHouse_Status_1");
}

// sendClosingStatement() puts the table's name in place of "<table>" when the run ends.
QString defaultClosingStatement()
{
    return QStringLiteral("OPTIMIZE TABLE <table> ;");
}

} // namespace

ClickHouseWriter::ClickHouseWriter(XMLNode node, GlobalParameters* parameters) : DescribedAction(node, parameters)
{
    pinLayoutA = 2;
    inputPinCount = 1;
    pinLayoutB = 2;

    const QString empty(QLatin1String(""));
    ClickHouseLogin::readXML(node, parameters);
    table = xmltoa(node.getAttribute("table"), empty);
    writeAllColumns = xmltob(node.getAttribute("writeAllColumns"), true);
    updateCols = fromXMLSL(node.getChildNode("updateCols"));
    writeAllRows = xmltob(node.getAttribute("writeAllRows"), true);
    testCol = xmltoa(node.getAttribute("testCol"), empty);
    testValue = xmltoa(node.getAttribute("testValue"), empty);
    statusName = xmltoa(node.getAttribute("statusName"), defaultStatusName());
    bufferSize = xmltoi(node.getAttribute("bufferSize"), 10);
    retry = xmltoi(node.getAttribute("retry"), 5);
    authenMode = xmltoi(node.getAttribute("authenMode"), 0);
    curlParam = xmltoa(node.getAttribute("curlParam"), empty);
    allowStrangeChars = xmltob(node.getAttribute("allowStrangeChars"), false);
    runSQLClose = xmltob(node.getAttribute("runSQLClose"), false);
    SQLClose = xmltoa(node.getAttribute("SQLClose"), defaultClosingStatement());
    statusMode = xmltoi(node.getAttribute("statusMode"), 0);
}

ClickHouseWriter::~ClickHouseWriter()
{
    // Waits for the answer to a batch still on its way, then frees the buffers and the held rows.
    close();
}

void ClickHouseWriter::save(QTextStream& out, const QString& indent)
{
    ToXMLStringTool& xml = ToXMLStringTool::instance();
    saveAI(out, indent, 3.61);
    // A size of 10 is not written and comes back as the constructor's default; 20 gives
    // bufferSize='20'.
    if (bufferSize != 10)
        out << " bufferSize='" << bufferSize << '\'';
    if (allowStrangeChars)
        out << " allowStrangeChars='1'";
    if (statusName != defaultStatusName())
        out << " statusName='" << xml.toXML(statusName) << '\'';
    if (!writeAllRows)
        out << " writeAllRows='0'";
    if (!writeAllColumns)
        out << " writeAllColumns='0'";
    if (!testCol.isEmpty())
        out << " testCol='" << xml.toXML(testCol) << '\'';
    if (!testValue.isEmpty())
        out << " testValue='" << xml.toXML(testValue) << '\'';
    if (!curlParam.isEmpty())
        out << " curlParam='" << xml.toXML(curlParam) << '\'';
    if (statusMode != 0)
        out << " statusMode='" << statusMode << '\'';
    if (retry != 5)
        out << " retry='" << retry << '\'';
    // Any value but 0 means HTTP Basic, so a 2 may be saved as 1 without changing what it does.
    if (authenMode != 0)
        out << " authenMode='1'";
    if (runSQLClose)
        out << " runSQLClose='1'";
    if (SQLClose != defaultClosingStatement())
        out << " SQLClose='" << xml.toXML(SQLClose) << '\'';
    ClickHouseLogin::writeXML(out, globalParameters);
    out << " table='" << xml.toXML(table) << '\'';
    // The ">" ends the start tag, so attributes have to be written before this line; the column
    // list follows as a child element.
    out << ">\n  <updateCols>" << toXML(updateCols) << "</updateCols>\n</upsertClickHouse>\n";
    xml.freeBuffer();
}
