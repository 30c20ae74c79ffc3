/*
 * Moves the settings of the reading action between its fields and its XML element, and supplies
 * what the host shows of it: name, icon, description, help and search words. The constructor reads
 * the attributes with a fallback, and save() leaves out most attributes whose value equals that
 * fallback. The fallbacks therefore stand in both places and must change together, or a document
 * would read back with another value than it was saved with. createFromXML() goes through the same
 * constructor, so loading follows one path.
 */
#include "postgres_reader.h"
#include "postgres/editor/interface_action_postgre.h"

#include "default_host.h"

#include "common/stored_password.h"
#include "host/editor_support.h"
#include "host/xml_tools.h"

#include <QPixmap>
#include <QTextStream>

PostgresReader::PostgresReader(XMLNode node, GlobalParameters* parameters) : ActionItem(node, parameters)
{
    pinLayoutA = 1;
    inputPinCount = 1;
    pinLayoutB = 0;

    sql = node.getChildNode("sql").getText();
    // A null text becomes an empty one that is not null, the same form the fallback of login and
    // pqoption has.
    if (sql.isNull())
        sql = QString(QLatin1String(""));
    sqlCol = xmltoa(node.getAttribute("sqlCol"), QStringLiteral("sql"));
    host = xmltoa(node.getAttribute("host"), defaultPostgresHost());
    port = xmltoa(node.getAttribute("port"), QStringLiteral("5432"));
    pqoption = xmltoa(node.getAttribute("pqoption"), QString(QLatin1String("")));
    db = xmltoa(node.getAttribute("db"), QStringLiteral("postgres"));
    login = xmltoa(node.getAttribute("login"), QString(QLatin1String("")));
    password = readStoredPassword(node, "password", parameters);
    operation = xmltoi(node.getAttribute("operation"), 0);
    debug = xmltob(node.getAttribute("debug"), false);
    // stopUR and trim are on unless the document says otherwise, so save() writes them only as
    // '0', while the other flags are written only as '1'.
    stopUR = xmltob(node.getAttribute("stopUR"), true);
    binary = xmltob(node.getAttribute("binary"), false);
    returnNullRow = xmltob(node.getAttribute("returnNullRow"), false);
    moneyIsFloat = xmltob(node.getAttribute("moneyIsFloat"), false);
    numIsFloat = xmltob(node.getAttribute("numIsFloat"), false);
    trim = xmltob(node.getAttribute("trim"), true);
}

const char* PostgresReader::getName()
{
    return "Postgres";
}

UpdateClassWidget* PostgresReader::createEditor(QWidget* parent)
{
    return new Interface_ActionPostgre(parent, this);
}

QPixmap* PostgresReader::getIcon(double size)
{
    static QPixmap cache;
    static void* slot = nullptr;
    return renderSVG(size, QStringLiteral(":/DravikOracle/postgre_read.svg"), &cache, &slot);
}

QString PostgresReader::getDescription()
{
    return QStringLiteral("Run free-form SQL on a PostgreSQL database");
}

void PostgresReader::showHelp()
{
    openHelp(QStringLiteral("5_27_24_postgres_writer"), QString());
}

QStringList PostgresReader::getTags()
{
    return QStringList(QStringLiteral("Uncommon"));
}

QStringList PostgresReader::getKeywords()
{
    static const QStringList keywords{QStringLiteral("in"),     QStringLiteral("database"), QStringLiteral("postgre"),
                                      QStringLiteral("sql"),    QStringLiteral("import"),   QStringLiteral("input"),
                                      QStringLiteral("select"), QStringLiteral("rows")};
    return keywords;
}

// The object called serves only as a factory: its own settings are not copied. Nothing here keeps
// the new action, so it belongs to the caller.
ActionItem* PostgresReader::createFromXML(XMLNode node, GlobalParameters* parameters)
{
    return new PostgresReader(node, parameters);
}

namespace {

void attribute(QTextStream& out, const char* name, const QString& value)
{
    out << ' ' << name << "='" << ToXMLStringTool::instance().toXML(value) << '\'';
}

} // namespace

void PostgresReader::save(QTextStream& out, const QString& indent)
{
    // The higher number goes with the pqoption attribute: both depend on pqoption not being empty.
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
    if (host != defaultPostgresHost())
        attribute(out, "host", host);
    if (port != QLatin1String("5432"))
        attribute(out, "port", port);
    if (db != QLatin1String("postgres"))
        attribute(out, "db", db);
    if (!pqoption.isEmpty())
        attribute(out, "pqoption", pqoption);
    attribute(out, "login", login);
    writeStoredPassword(out, "password", password, globalParameters);
    // Everything so far was an attribute of the still open tag, so new attributes have to be
    // written above this point. Without SQL the tag closes itself.
    if (!sql.isEmpty())
        out << ">\n<sql>" << ToXMLStringTool::instance().toXML(sql) << "</sql>\n</Postgres>\n";
    else
        out << "/>\n";
    ToXMLStringTool::instance().freeBuffer();
}
