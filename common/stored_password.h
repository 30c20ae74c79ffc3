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
// is true. Otherwise the text is the password itself; a missing attribute
// gives an empty one.
//
// A record that cannot be decoded (another machine's key words, a damaged
// record; one that holds more than PasswordMaxBytes also logs an error) is
// kept as it was stored, behind a mark no typed password holds (a Unicode
// noncharacter): an unreadable password. Saving writes it back as it was
// read; a run that needs it fails naming the action (RunSettings::secret),
// never logging in with an empty password (and with whatever the client
// library finds in the environment instead).
QString readStoredPassword(const XMLNode& node, const char* attribute, const GlobalParameters* parameters);

// Whether a password is a kept record that could not be read.
bool isUnreadablePassword(const QString& password);

// The attribute text that stores password: the base64 of its record when
// parameters is non-null and passwordsInClear is false, else the password.
// An unreadable password gives the record as it was read (and, in clear,
// the record behind its mark, so that it is known again on load).
QString protectedPasswordText(const QString& password, const GlobalParameters* parameters);

// Appends " attribute='text'" with the text escaped; nothing for an empty
// password. An unreadable password is written as it was read, with a
// warning.
void writeStoredPassword(QTextStream& out, const char* attribute, const QString& password,
                         const GlobalParameters* parameters);
