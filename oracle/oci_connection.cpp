#include "oci_connection.h"

#include "common/stored_password.h"

#include "host/action_item.h"
#include "host/xml_node.h"
#include "host/xml_tools.h"

#include <QTextStream>

namespace {

const int defaultRowBuffer = 1000;

} // namespace

void OciConnection::readXML(const XMLNode& node, ActionItem* action)
{
    owner = action;
    connString = xmltoa(node.getAttribute("connString"), QStringLiteral(""));
    user = xmltoa(node.getAttribute("user"), QStringLiteral(""));
    // Old documents keep the password in clear in "password"; it wins over
    // the protected "passwordc".
    password = xmltoa(node.getAttribute("password"), QStringLiteral(""));
    if (password.isEmpty() && !node.getAttribute("passwordc").isNull())
        password = readStoredPassword(node, "passwordc", owner ? owner->globalParameters : nullptr);
    rowBuffer = xmltoi(node.getAttribute("rowBuffer"), defaultRowBuffer);
}

void OciConnection::writeXML(QTextStream& out) const
{
    ToXMLStringTool& xml = ToXMLStringTool::instance();
    out << " connString='" << xml.toXML(connString) << '\'';
    out << " user='" << xml.toXML(user) << '\'';
    writeStoredPassword(out, "passwordc", password, owner ? owner->globalParameters : nullptr);
    if (rowBuffer != defaultRowBuffer)
        out << " rowBuffer='" << QString::number(rowBuffer) << '\'';
}
