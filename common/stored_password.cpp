#include "stored_password.h"

#include "password_record.h"

#include "host/global_parameters.h"
#include "host/main_ui.h"
#include "host/xml_node.h"
#include "host/xml_tools.h"

#include <QTextStream>

namespace {

bool protectsPasswords(const GlobalParameters* parameters)
{
    return parameters && !parameters->passwordsInClear;
}

} // namespace

QString readStoredPassword(const XMLNode& node, const char* attribute, const GlobalParameters* parameters)
{
    const QString text = node.getAttribute(attribute);
    if (text.isNull())
        return QString();
    if (!protectsPasswords(parameters) || !xmltob(node.getAttribute("ep"), true))
        return text;
    XMLParserBase64Tool base64;
    int size = 0;
    const unsigned char* bytes = base64.decode(text, &size);
    QString password;
    // A record that does not decode leaves the password empty; the later
    // login then fails with the server's own message.
    if (decodePassword(bytes, size, password) == PasswordTooLong)
        MainUI::addLog(1, QStringLiteral("The password stored in '%1' is longer than %2 bytes and was not read.")
                              .arg(QLatin1String(attribute))
                              .arg(PasswordMaxBytes));
    return password;
}

QString protectedPasswordText(const QString& password, const GlobalParameters* parameters)
{
    if (!protectsPasswords(parameters))
        return password;
    return QString::fromLatin1(encodePassword(password).toBase64());
}

void writeStoredPassword(QTextStream& out, const char* attribute, const QString& password,
                         const GlobalParameters* parameters)
{
    if (password.isEmpty())
        return;
    out << ' ' << attribute << "='" << ToXMLStringTool::instance().toXML(protectedPasswordText(password, parameters))
        << '\'';
}
