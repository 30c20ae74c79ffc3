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

// U+FDD0, a noncharacter: no password a user types or a record holds starts
// with it, and XML carries it.
const QChar kUnreadableMark(0xFDD0);

QString unreadable(const QString& text)
{
    return kUnreadableMark + text;
}

} // namespace

bool isUnreadablePassword(const QString& password)
{
    return password.startsWith(kUnreadableMark);
}

QString readStoredPassword(const XMLNode& node, const char* attribute, const GlobalParameters* parameters)
{
    const QString text = node.getAttribute(attribute);
    if (text.isNull())
        return QString();
    // A record kept unread by a save in clear stays one.
    if (isUnreadablePassword(text))
        return text;
    if (!protectsPasswords(parameters) || !xmltob(node.getAttribute("ep"), true))
        return text;
    XMLParserBase64Tool base64;
    int size = 0;
    const unsigned char* bytes = base64.decode(text, &size);
    QString password;
    const int result = decodePassword(bytes, size, password);
    if (result == PasswordTooLong)
        MainUI::addLog(1, QStringLiteral("The password stored in '%1' is longer than %2 bytes and was not read.")
                              .arg(QLatin1String(attribute))
                              .arg(PasswordMaxBytes));
    if (result != PasswordDecoded)
        return unreadable(text);
    return password;
}

QString protectedPasswordText(const QString& password, const GlobalParameters* parameters)
{
    if (isUnreadablePassword(password))
        return protectsPasswords(parameters) ? password.mid(1) : password;
    if (!protectsPasswords(parameters))
        return password;
    return QString::fromLatin1(encodePassword(password).toBase64());
}

void writeStoredPassword(QTextStream& out, const char* attribute, const QString& password,
                         const GlobalParameters* parameters)
{
    if (password.isEmpty())
        return;
    if (isUnreadablePassword(password))
        MainUI::addLog(2, QStringLiteral("The password stored in '%1' could not be read (a record written with other "
                                         "key words, a damaged one, or a password in clear without ep='0'): it is "
                                         "saved again as it was read.")
                              .arg(QLatin1String(attribute)));
    out << ' ' << attribute << "='" << ToXMLStringTool::instance().toXML(protectedPasswordText(password, parameters))
        << '\'';
}
