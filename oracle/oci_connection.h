// Connection settings and handles that both Oracle actions embed.
#pragma once

#include <QString>

class ActionItem;
class QTextStream;
class XMLNode;

struct OciConnection {
    QString connString; // OCI connect string: Easy Connect text or TNS alias
    QString user;
    QString password;   // plain; kept protected in documents
    int rowBuffer = 1000; // rows per array fetch or bind block
    ActionItem* owner = nullptr; // for expandString, logging and failing the run

    // OCI handles (opaque; the client library is loaded at run time), null
    // when not allocated.
    void* environment = nullptr;
    void* server = nullptr;
    void* serviceContext = nullptr;
    void* session = nullptr;
    void* statement = nullptr;
    void* error = nullptr;
    bool serverAttached = false;
    bool sessionBegun = false;

    // Reads the connection attributes of the owner's element. The owner's
    // globalParameters decide whether "passwordc" holds a protected record.
    void readXML(const XMLNode& node, ActionItem* owner);
    // Appends the connection attributes to the owner's open start tag.
    void writeXML(QTextStream& out) const;
};
