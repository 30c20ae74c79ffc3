// How actions keep their password in documents: as the base64 of a protected
// record unless the document asks for passwords in clear. A record is
// recognised on load unless the element says ep='false'.
#pragma once

#include <QString>

class GlobalParameters;
class QTextStream;
class XMLNode;

// The password held by attribute of node. The text is a protected record when
// parameters is non-null, passwordsInClear is false and "ep" (default true)
// is true; a record that cannot be decoded gives an empty password (one that
// holds more than PasswordMaxBytes also logs an error). Otherwise
// the text is the password itself; a missing attribute gives an empty one.
QString readStoredPassword(const XMLNode& node, const char* attribute, const GlobalParameters* parameters);

// The attribute text that stores password: the base64 of its record when
// parameters is non-null and passwordsInClear is false, else the password.
QString protectedPasswordText(const QString& password, const GlobalParameters* parameters);

// Appends " attribute='text'" with the text escaped; nothing for an empty
// password.
void writeStoredPassword(QTextStream& out, const char* attribute, const QString& password,
                         const GlobalParameters* parameters);
