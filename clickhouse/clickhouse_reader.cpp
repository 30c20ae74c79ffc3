/*
 * Handles the settings of the ClickHouse input action and describes it to the host. The
 * constructor reads the settings from an XML node and save writes them back; createFromXML goes
 * through the same constructor. The two sides must agree on each default, because save leaves out
 * most values that equal it and the constructor puts them back on reading.
 */
#include "clickhouse_reader.h"
#include "clickhouse/editor/interface_action_select_clickhouse.h"

#include "clickhouse_defaults.h"
#include "transport/curl_engine.h"

#include "common/stored_password.h"
#include "host/editor_support.h"
#include "host/xml_tools.h"

#include <QPixmap>
#include <QTextStream>

// The engine is held by address and is not freed with the reader.
ClickHouseReader::ClickHouseReader(XMLNode node, GlobalParameters* parameters)
    : ActionItem(node, parameters), curlEngine(&processCurlEngine())
{
    pinLayoutA = 1;
    // The action takes no input rows: it is a source.
    inputPinCount = 0;
    pinLayoutB = 0;

    url = xmltoa(node.getAttribute("url"), defaultClickHouseUrl());
    login = xmltoa(node.getAttribute("login"), QString(QLatin1String("")));
    password = readStoredPassword(node, "password", parameters);
    sql = node.getChildNode("sql").getText();
    // Keeps sql non-null when the element is absent or has no text.
    if (sql.isNull())
        sql = QString(QLatin1String(""));
    // This default and those below are repeated as conditions in save. Changing 10 here but not
    // there would make a saved 10 come back as the new default.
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
    // Ends the worker thread before the members it uses are destroyed.
    close();
}

const char* ClickHouseReader::getName()
{
    return "ClickHouse";
}

UpdateClassWidget* ClickHouseReader::createEditor(QWidget* parent)
{
    return new Interface_ActionSelectClickHouse(parent, this);
}

QPixmap* ClickHouseReader::getIcon(double size)
{
    static QPixmap cache;
    // Both cache variables are static, so the readers share them.
    static void* slot = nullptr;
    return renderSVG(size, QStringLiteral(":/DravikOracle/clickhouse2.svg"), &cache, &slot);
}

QString ClickHouseReader::getDescription()
{
    return QStringLiteral("Run SQL on a ClickHouse database");
}

void ClickHouseReader::showHelp()
{
    openHelp(QString(), QString());
}

QStringList ClickHouseReader::getTags()
{
    return QStringList(QStringLiteral("Uncommon"));
}

QStringList ClickHouseReader::getKeywords()
{
    static const QStringList keywords{QStringLiteral("in"),     QStringLiteral("database"), QStringLiteral("clickhouse"),
                                      QStringLiteral("sql"),    QStringLiteral("import"),   QStringLiteral("input"),
                                      QStringLiteral("select"), QStringLiteral("rows")};
    return keywords;
}

ActionItem* ClickHouseReader::createFromXML(XMLNode node, GlobalParameters* parameters)
{
    return new ClickHouseReader(node, parameters);
}

void ClickHouseReader::save(QTextStream& out, const QString& indent)
{
    ToXMLStringTool& xml = ToXMLStringTool::instance();
    // The start tag is still open after this call: the attributes below are added to it, and the
    // ">" before the sql element ends it.
    saveAI(out, indent, 3.68);
    if (operation != 0)
        out << " operation='" << operation << '\'';
    if (bufferSize != 10)
        out << " bufferSize='" << bufferSize << '\'';
    if (retry != 5)
        out << " retry='" << retry << '\'';
    // Any non-zero mode is stored as 1.
    if (authenMode != 0)
        out << " authenMode='1'";
    if (url != defaultClickHouseUrl())
        out << " url='" << xml.toXML(url) << '\'';
    out << " login='" << xml.toXML(login) << '\'';
    writeStoredPassword(out, "password", password, globalParameters);
    if (debug)
        out << " debug='1'";
    // trim and readOnly are on by default, so only the off state is written.
    if (!trim)
        out << " trim='0'";
    if (!readOnly)
        out << " readOnly='0'";
    if (noWarning)
        out << " noWarning='1'";
    if (!col.isEmpty())
        out << " col='" << xml.toXML(col) << '\'';
    out << ">\n<sql>" << xml.toXML(sql) << "</sql>\n</ClickHouse>\n";
    // Comes after the last toXML call, since the converter is a shared instance.
    xml.freeBuffer();
}
