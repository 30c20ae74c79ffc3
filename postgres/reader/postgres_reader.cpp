#include "postgres_reader.h"

#include "host/xml_tools.h"

#include <QTextStream>

PostgresReader::PostgresReader(XMLNode node, GlobalParameters* parameters) : DescribedAction(node, parameters)
{
    pinLayoutA = 1;
    inputPinCount = 1;
    pinLayoutB = 0;

    sql = node.getChildNode("sql").getText();
    if (sql.isNull())
        sql = QString(QLatin1String(""));
    sqlCol = xmltoa(node.getAttribute("sqlCol"), QStringLiteral("sql"));
    PostgresLogin::readXML(node, parameters);
    pqoption = xmltoa(node.getAttribute("pqoption"), QString(QLatin1String("")));
    operation = xmltoi(node.getAttribute("operation"), 0);
    debug = xmltob(node.getAttribute("debug"), false);
    stopUR = xmltob(node.getAttribute("stopUR"), true);
    binary = xmltob(node.getAttribute("binary"), false);
    returnNullRow = xmltob(node.getAttribute("returnNullRow"), false);
    moneyIsFloat = xmltob(node.getAttribute("moneyIsFloat"), false);
    numIsFloat = xmltob(node.getAttribute("numIsFloat"), false);
    trim = xmltob(node.getAttribute("trim"), true);
}

namespace {

void attribute(QTextStream& out, const char* name, const QString& value)
{
    out << ' ' << name << "='" << ToXMLStringTool::instance().toXML(value) << '\'';
}

} // namespace

void PostgresReader::save(QTextStream& out, const QString& indent)
{
    saveAI(out, indent, pqoption.isEmpty() ? 4.02 : 4.09);
    if (operation != 0)
        attribute(out, "operation", QString::number(operation));
    if (sqlCol != QLatin1String("sql"))
        attribute(out, "sqlCol", sqlCol);
    if (!trim)
        out << " trim='0'";
    if (debug)
        out << " debug='1'";
    if (binary)
        out << " binary='1'";
    if (numIsFloat)
        out << " numIsFloat='1'";
    if (moneyIsFloat)
        out << " moneyIsFloat='1'";
    if (!stopUR)
        out << " stopUR='0'";
    if (returnNullRow)
        out << " returnNullRow='1'";
    writeServerXML(out);
    if (!pqoption.isEmpty())
        attribute(out, "pqoption", pqoption);
    writeUserXML(out, globalParameters);
    if (!sql.isEmpty())
        out << ">\n<sql>" << ToXMLStringTool::instance().toXML(sql) << "</sql>\n</Postgres>\n";
    else
        out << "/>\n";
    ToXMLStringTool::instance().freeBuffer();
}
