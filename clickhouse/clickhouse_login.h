// The connection settings both ClickHouse actions keep in their documents:
// the server's address and the user, read from and written to the element.
#pragma once

#include <QString>

class GlobalParameters;
class QTextStream;
class XMLNode;

struct ClickHouseLogin {
    QString url;
    QString login;
    QString password; // plain; kept protected in documents

    // Reads the attributes of node; parameters decide whether "password"
    // holds a protected record.
    void readXML(const XMLNode& node, const GlobalParameters* parameters);
    // Appends url (only when not the default), login and the password.
    void writeXML(QTextStream& out, const GlobalParameters* parameters) const;
};
