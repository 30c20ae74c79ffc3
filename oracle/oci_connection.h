// Connection settings and handles that both Oracle actions embed: starting a
// run, connecting and preparing, reporting OCI errors and releasing handles.
// Functions returning bool return true when they worked.
#pragma once

#include "oci_api.h"

#include <QString>

class ActionItem;
class QTextStream;
class RunSettings;
class XMLNode;

// The connection settings of one run, variables expanded.
struct OciLogin {
    QString connect;
    QString user;
    QString password;
};

struct OciConnection {
    QString connString; // OCI connect string: Easy Connect text or TNS alias
    QString user;
    QString password;   // plain; kept protected in documents
    int rowBuffer = 1000; // rows per array fetch or bind block
    ActionItem* owner = nullptr; // for expandString, logging and failing the run

    // OCI handles, null when not allocated.
    OCIEnv* environment = nullptr;
    OCIServer* server = nullptr;
    OCISvcCtx* serviceContext = nullptr;
    OCISession* session = nullptr;
    OCIStmt* statement = nullptr;
    OCIError* error = nullptr;
    bool serverAttached = false;
    bool sessionBegun = false;

    // Reads the connection attributes of the owner's element. The owner's
    // globalParameters decide whether "passwordc" holds a protected record.
    void readXML(const XMLNode& node, ActionItem* owner);
    // Appends the connection attributes to the owner's open start tag.
    void writeXML(QTextStream& out) const;

    // Called by the owner's init: refuses the run while OCI is unstable and
    // loads the client library. False on failure (run marked failed).
    [[nodiscard]] bool prepareRun();
    // The settings of this run; the caller checks settings.refused() before
    // connecting.
    OciLogin expandLogin(RunSettings& settings) const;
    // Environment, handles, attach, login and a statement handle; the
    // statement is prepared unless sql is null. 0 ready, 1 failed (after
    // one message; the handles allocated so far stay for teardown).
    char connectAndPrepare(const OciLogin& login, const QString& sql);
    // Logs "OCI FAILED: context: " and OCI's text of the error handle, marks
    // the run failed and returns 1, the value a routine returns on failure.
    char reportError(const QString& context);
    // Releases whatever was allocated, the environment included.
    void teardown();

    // OCI's first error record of handle (of handleType) as text, and its code.
    static QString errorText(void* handle, oci::ub4 handleType, oci::sb4* code = nullptr);
};

// A QString's UTF-16 code units as OCI text.
inline const oci::OraText* ociText(const QString& s)
{
    return reinterpret_cast<const oci::OraText*>(s.utf16());
}

// Length in bytes of a QString as OCI text in a UTF-16 environment.
inline oci::ub4 ociTextBytes(const QString& s)
{
    return oci::ub4(s.size()) * 2u;
}
