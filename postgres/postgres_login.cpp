// Reading and writing the PostgreSQL connection settings.
#include "postgres_login.h"

#include "default_host.h"

#include "common/stored_password.h"
#include "host/xml_node.h"
#include "host/xml_tools.h"

#include <QTextStream>

namespace {

// readXML() fills these in for an absent attribute, and writeServerXML() leaves the attribute out
// when the value equals them. A new value here would therefore also change what documents saved
// without the attribute mean.
const char* const defaultPort = "5432";
const char* const defaultDatabase = "postgres";

void attribute(QTextStream& out, const char* name, const QString& value)
{
    // The leading space keeps the attribute apart from what was written before it, so calls can
    // follow one another in any order.
    out << ' ' << name << "='" << ToXMLStringTool::instance().toXML(value) << '\'';
}

} // namespace

void PostgresLogin::readXML(const XMLNode& node, const GlobalParameters* parameters)
{
    host = xmltoa(node.getAttribute("host"), defaultPostgresHost());
    port = xmltoa(node.getAttribute("port"), QLatin1String(defaultPort));
    db = xmltoa(node.getAttribute("db"), QLatin1String(defaultDatabase));
    login = xmltoa(node.getAttribute("login"), QString(QLatin1String("")));
    password = readStoredPassword(node, "password", parameters);
}

void PostgresLogin::writeServerXML(QTextStream& out) const
{
    if (host != defaultPostgresHost())
        attribute(out, "host", host);
    if (port != QLatin1String(defaultPort))
        attribute(out, "port", port);
    if (db != QLatin1String(defaultDatabase))
        attribute(out, "db", db);
}

void PostgresLogin::writeUserXML(QTextStream& out, const GlobalParameters* parameters) const
{
    // Written even when empty, unlike the server's attributes, which are left out at their
    // defaults.
    attribute(out, "login", login);
    writeStoredPassword(out, "password", password, parameters);
}
