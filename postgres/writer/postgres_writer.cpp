#include "postgres_writer.h"
#include "writer_run.h"

#include "host/xml_tools.h"

#include <QTextStream>

PostgresWriter::PostgresWriter(XMLNode node, GlobalParameters* parameters) : DescribedAction(node, parameters)
{
    pinLayoutA = 2;
    inputPinCount = 1;
    pinLayoutB = 2;

    const QString empty(QLatin1String(""));
    PostgresLogin::readXML(node, parameters);
    table = xmltoa(node.getAttribute("table"), empty);
    operation = xmltoi(node.getAttribute("operation"), 0);
    rowSetBufferSize = xmltoi(node.getAttribute("rowSetBufferSize"), 1);
    commitInterval = xmltoi(node.getAttribute("commitInterval"), 0);
    if (commitInterval < 0)
        commitInterval = 0;
    allowStrangeChars = xmltob(node.getAttribute("allowStrangeChars"), false);
    statusName = xmltoa(node.getAttribute("statusName"), QStringLiteral("Postgre_Status_1"));
    statusMode = xmltoi(node.getAttribute("statusMode"), 0);
    errorMode = xmltoi(node.getAttribute("errorMode"), 1);
    writeAllRows = xmltob(node.getAttribute("writeAllRows"), true);
    writeAllColumns = xmltob(node.getAttribute("writeAllColumns"), true);
    testCol = xmltoa(node.getAttribute("testCol"), empty);
    testValue = xmltoa(node.getAttribute("testValue"), empty);
    keyCols = fromXMLSL(node.getChildNode("keyCols"));
    updateCols = fromXMLSL(node.getChildNode("updateCols"));
}

namespace {

void attribute(QTextStream& out, const char* name, const QString& value)
{
    out << ' ' << name << "='" << ToXMLStringTool::instance().toXML(value) << '\'';
}

} // namespace

void PostgresWriter::save(QTextStream& out, const QString& indent)
{
    saveAI(out, indent, 2.46);
    if (rowSetBufferSize != 1)
        attribute(out, "rowSetBufferSize", QString::number(rowSetBufferSize));
    if (commitInterval != 0)
        attribute(out, "commitInterval", QString::number(commitInterval));
    if (allowStrangeChars)
        out << " allowStrangeChars='1'";
    if (statusName != QLatin1String("Postgre_Status_1"))
        attribute(out, "statusName", statusName);
    if (!writeAllRows)
        out << " writeAllRows='0'";
    if (!writeAllColumns)
        out << " writeAllColumns='0'";
    if (!testCol.isEmpty())
        attribute(out, "testCol", testCol);
    if (!testValue.isEmpty())
        attribute(out, "testValue", testValue);
    if (statusMode != 0)
        attribute(out, "statusMode", QString::number(statusMode));
    if (errorMode != 1)
        attribute(out, "errorMode", QString::number(errorMode));
    attribute(out, "operation", QString::number(operation));
    writeServerXML(out);
    writeUserXML(out, globalParameters);
    attribute(out, "table", table);
    out << ">\n  <keyCols>" << toXML(keyCols) << "</keyCols>\n  <updateCols>" << toXML(updateCols)
        << "</updateCols>\n</upsertPostgre>\n";
    ToXMLStringTool::instance().freeBuffer();
}
