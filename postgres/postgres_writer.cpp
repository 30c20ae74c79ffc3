/*
 * Loads, saves and presents the writing action. The constructor and save() mirror each other: an
 * attribute that save() leaves out has to come back as the same value through the constructor's
 * fallback. Single values are attributes, while the two column lists are child elements, so save()
 * must finish the attributes before it closes the opening tag. operation, login, password and
 * table are written without a comparison with a default.
 */
#include "postgres_writer.h"
#include "postgres/editor/interface_action_upsert_postgre.h"

#include "default_host.h"

#include "common/stored_password.h"
#include "host/editor_support.h"
#include "host/xml_tools.h"

#include <QPixmap>
#include <QTextStream>

PostgresWriter::PostgresWriter(XMLNode node, GlobalParameters* parameters) : ActionItem(node, parameters)
{
    pinLayoutA = 2;
    inputPinCount = 1;
    pinLayoutB = 2;

    // Empty but not null, and shared by the text settings that have no default of their own.
    const QString empty(QLatin1String(""));
    host = xmltoa(node.getAttribute("host"), defaultPostgresHost());
    port = xmltoa(node.getAttribute("port"), QStringLiteral("5432"));
    db = xmltoa(node.getAttribute("db"), QStringLiteral("postgres"));
    login = xmltoa(node.getAttribute("login"), empty);
    password = readStoredPassword(node, "password", parameters);
    table = xmltoa(node.getAttribute("table"), empty);
    operation = xmltoi(node.getAttribute("operation"), 0);
    rowSetBufferSize = xmltoi(node.getAttribute("rowSetBufferSize"), 1);
    commitInterval = xmltoi(node.getAttribute("commitInterval"), 0);
    // A negative interval counts as 0: -5 in the document becomes 0 here, and the next save()
    // drops the attribute.
    if (commitInterval < 0)
        commitInterval = 0;
    allowStrangeChars = xmltob(node.getAttribute("allowStrangeChars"), false);
    statusName = xmltoa(node.getAttribute("statusName"), QStringLiteral("Postgre_Status_1"));
    statusMode = xmltoi(node.getAttribute("statusMode"), 0);
    // The default is 1, not 0, so save() writes errorMode 0 and leaves out 1.
    errorMode = xmltoi(node.getAttribute("errorMode"), 1);
    writeAllRows = xmltob(node.getAttribute("writeAllRows"), true);
    writeAllColumns = xmltob(node.getAttribute("writeAllColumns"), true);
    testCol = xmltoa(node.getAttribute("testCol"), empty);
    testValue = xmltoa(node.getAttribute("testValue"), empty);
    // Both lists are read from child elements whose names save() repeats by hand; a name changed
    // on one side alone would lose the list.
    keyCols = fromXMLSL(node.getChildNode("keyCols"));
    updateCols = fromXMLSL(node.getChildNode("updateCols"));
}

const char* PostgresWriter::getName()
{
    // save() spells this name again in the closing tag, so the two must stay the same.
    return "upsertPostgre";
}

UpdateClassWidget* PostgresWriter::createEditor(QWidget* parent)
{
    return new Interface_actionUpsertPostgre(parent, this);
}

QPixmap* PostgresWriter::getIcon(double size)
{
    // Static, so one cache and slot serve every action of this class and outlive the call that
    // gets their addresses.
    static QPixmap cache;
    static void* slot = nullptr;
    return renderSVG(size, QStringLiteral(":/DravikOracle/postgre_write.svg"), &cache, &slot);
}

QString PostgresWriter::getDescription()
{
    return QStringLiteral("Insert, Update or Delete rows into a PostgreSQL database");
}

void PostgresWriter::showHelp()
{
    openHelp(QStringLiteral("5_27_24_postgres_writer"), QString());
}

QStringList PostgresWriter::getTags()
{
    return QStringList(QStringLiteral("Common"));
}

QStringList PostgresWriter::getKeywords()
{
    static const QStringList keywords{QStringLiteral("out"),    QStringLiteral("database"), QStringLiteral("postgre"),
                                      QStringLiteral("sql"),    QStringLiteral("export"),   QStringLiteral("output"),
                                      QStringLiteral("insert"), QStringLiteral("update"),   QStringLiteral("rows")};
    return keywords;
}

ActionItem* PostgresWriter::createFromXML(XMLNode node, GlobalParameters* parameters)
{
    return new PostgresWriter(node, parameters);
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
    // A cleared name differs from the default too, so it is written out instead of being left out.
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
    if (host != defaultPostgresHost())
        attribute(out, "host", host);
    if (port != QLatin1String("5432"))
        attribute(out, "port", port);
    if (db != QLatin1String("postgres"))
        attribute(out, "db", db);
    attribute(out, "login", login);
    writeStoredPassword(out, "password", password, globalParameters);
    attribute(out, "table", table);
    // Both lists are written even when empty, so this element has no self-closing form.
    out << ">\n  <keyCols>" << toXML(keyCols) << "</keyCols>\n  <updateCols>" << toXML(updateCols)
        << "</updateCols>\n</upsertPostgre>\n";
    ToXMLStringTool::instance().freeBuffer();
}
