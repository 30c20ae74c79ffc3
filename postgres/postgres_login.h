// The connection settings both PostgreSQL actions keep in their documents:
// server, database and user, read from and written to the action's element.
#pragma once

#include <QString>

class GlobalParameters;
class QTextStream;
class XMLNode;

struct PostgresLogin {
    QString host;
    QString port;
    QString db;
    QString login;
    QString password; // plain; kept protected in documents

    // Reads the attributes of node; parameters decide whether "password"
    // holds a protected record.
    void readXML(const XMLNode& node, const GlobalParameters* parameters);
    // Appends host, port and db, each only when not the default.
    void writeServerXML(QTextStream& out) const;
    // Appends login and the password.
    void writeUserXML(QTextStream& out, const GlobalParameters* parameters) const;
};
