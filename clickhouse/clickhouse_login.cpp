// Reading and writing the ClickHouse connection settings.
#include "clickhouse_login.h"

#include "clickhouse_defaults.h"

#include "common/stored_password.h"
#include "host/xml_node.h"
#include "host/xml_tools.h"

#include <QTextStream>

void ClickHouseLogin::readXML(const XMLNode& node, const GlobalParameters* parameters)
{
    // A missing url means the default address, which is what lets writeXML leave it out.
    url = xmltoa(node.getAttribute("url"), defaultClickHouseUrl());
    // The fallback is an empty string, not a null one.
    login = xmltoa(node.getAttribute("login"), QString(QLatin1String("")));
    password = readStoredPassword(node, "password", parameters);
}

void ClickHouseLogin::writeXML(QTextStream& out, const GlobalParameters* parameters) const
{
    ToXMLStringTool& xml = ToXMLStringTool::instance();
    // Leaving the default out means that such a document follows defaultClickHouseUrl, should that
    // ever change.
    if (url != defaultClickHouseUrl())
        out << " url='" << xml.toXML(url) << '\'';
    out << " login='" << xml.toXML(login) << '\'';
    writeStoredPassword(out, "password", password, parameters);
}
