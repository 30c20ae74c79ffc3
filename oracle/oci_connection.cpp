#include "oci_connection.h"

#include "oci_library.h"
#include "oci_message.h"

#include "common/run_failure.h"
#include "common/run_settings.h"
#include "common/stored_password.h"

#include "host/action_item.h"
#include "host/main_ui.h"
#include "host/xml_node.h"
#include "host/xml_tools.h"

#include <QTextStream>

namespace {

// writeXML leaves the attribute out when it has this value, so changing the number would change
// the meaning of documents saved without it.
const int defaultRowBuffer = 1000;
// Bytes of the buffer OCI error texts are read into.
const oci::ub4 errorBufferBytes = 800;

} // namespace

void OciConnection::readXML(const XMLNode& node, ActionItem* action)
{
    // Set first, because reading the protected password below needs the owner's global parameters.
    owner = action;
    connString = xmltoa(node.getAttribute("connString"), QStringLiteral(""));
    user = xmltoa(node.getAttribute("user"), QStringLiteral(""));
    // Old documents keep the password in clear in "password"; it wins over
    // the protected "passwordc".
    password = xmltoa(node.getAttribute("password"), QStringLiteral(""));
    // The protected form is read only if the clear one is missing or empty and the attribute
    // exists.
    if (password.isEmpty() && !node.getAttribute("passwordc").isNull())
        password = readStoredPassword(node, "passwordc", owner ? owner->globalParameters : nullptr);
    rowBuffer = xmltoi(node.getAttribute("rowBuffer"), defaultRowBuffer);
}

void OciConnection::writeXML(QTextStream& out) const
{
    ToXMLStringTool& xml = ToXMLStringTool::instance();
    out << " connString='" << xml.toXML(connString) << '\'';
    out << " user='" << xml.toXML(user) << '\'';
    // A password in clear goes where it is read as one ("password"); the
    // protected record into "passwordc".
    const GlobalParameters* parameters = owner ? owner->globalParameters : nullptr;
    const bool inClear = parameters && parameters->passwordsInClear;
    writeStoredPassword(out, inClear ? "password" : "passwordc", password, parameters);
    if (rowBuffer != defaultRowBuffer)
        out << " rowBuffer='" << QString::number(rowBuffer) << '\'';
}

bool OciConnection::prepareRun()
{
    // The pointers are cleared, not freed: teardown must have ended the previous run, or its
    // handles would be lost.
    environment = nullptr;
    server = nullptr;
    serviceContext = nullptr;
    session = nullptr;
    statement = nullptr;
    error = nullptr;
    serverAttached = false;
    sessionBegun = false;

    if (ociUnstable()) {
        requestOciUnstableMessage();
        markRunFailed(owner);
        return false;
    }

    QString problem;
    QString reason;
    if (!openOciLibrary(&problem, &reason)) {
        // An empty problem means the loader gave no message of its own, so the general one is
        // built here with the path searched and, if known, the reason.
        if (problem.isEmpty()) {
            problem = QStringLiteral("\nERROR: Cannot load/find Oracle OCI DLL's:\nI am searching for '%1'.\n"
                                     "Please install (or update) Additional Components to access OCI first.\n")
                          .arg(ociLibraryPath());
            if (!reason.isEmpty())
                problem += QStringLiteral("The library could not be loaded: %1\n").arg(reason);
        }
        failRun(owner, problem);
        return false;
    }
    return true;
}

OciLogin OciConnection::expandLogin(RunSettings& settings) const
{
    // The password is expanded through secret() and the other two through text().
    return OciLogin{settings.text(connString), settings.text(user), settings.secret(password)};
}

char OciConnection::connectAndPrepare(const OciLogin& login, const QString& sql)
{
    // UTF-16 mode governs the texts passed to OCI below, whose lengths are given in bytes: a user
    // name of 4 code units is passed as 8. There is no error handle yet, so the failure text is
    // fixed.
    if (!oci::succeeded(ociApi.EnvCreate(&environment, oci::UTF16, nullptr, nullptr, nullptr, nullptr, 0, nullptr))) {
        // A failed create may still hand out an environment to free.
        return failRun(owner, QStringLiteral("FAILED: OCIEnvCreate()"));
    }
    struct Allocation {
        void** handle;
        oci::ub4 type;
        const char* failure;
    };
    const Allocation allocations[] = {
        {reinterpret_cast<void**>(&serviceContext), oci::HTYPE_SVCCTX,
         "FAILED: OCIHandleAlloc() : allocation of service context handle"},
        {reinterpret_cast<void**>(&error), oci::HTYPE_ERROR, "FAILED: OCIHandleAlloc() : allocation of error handle"},
        {reinterpret_cast<void**>(&server), oci::HTYPE_SERVER, "FAILED: OCIHandleAlloc() : allocate server handle"},
        {reinterpret_cast<void**>(&session), oci::HTYPE_SESSION,
         "FAILED: OCIHandleAlloc() : allocation of session handle"},
    };
    for (const Allocation& a : allocations) {
        // A handle that failed is set to null so that teardown skips it. The fixed texts are used
        // because OCI's own message needs the error handle allocated in this same loop.
        if (!oci::succeeded(ociApi.HandleAlloc(environment, a.handle, a.type, 0, nullptr))) {
            *a.handle = nullptr;
            return failRun(owner, QLatin1String(a.failure));
        }
    }

    if (!oci::succeeded(ociApi.ServerAttach(server, error, ociText(login.connect), oci::sb4(ociTextBytes(login.connect)),
                                            oci::DEFAULT))) {
        // OCI's text is read before anything else is done, while the error handle still describes
        // the failed attach.
        reportError(QStringLiteral("OCIServerAttach(): Wrong connection string"));
        setOciUnstable();
        MainUI::addLog(3, QStringLiteral("The OCI connection is now instable. Please close Dravik and restart-it "
                                         "again to restore OCI connectivity."));
        return 1;
    }
    // Set only after success, so that teardown detaches only a server that was attached.
    serverAttached = true;

    // The service context must know its server before a session can begin on it.
    if (!oci::succeeded(ociApi.AttrSet(serviceContext, oci::HTYPE_SVCCTX, server, 0, oci::ATTR_SERVER, error)))
        return reportError(QStringLiteral("Could not create Service context handle"));
    // The cast is needed because AttrSet takes a non-const pointer for values of any type.
    if (!oci::succeeded(ociApi.AttrSet(session, oci::HTYPE_SESSION, const_cast<ushort*>(login.user.utf16()),
                                       ociTextBytes(login.user), oci::ATTR_USERNAME, error)))
        return reportError(QStringLiteral("Could not set login"));
    if (!oci::succeeded(ociApi.AttrSet(session, oci::HTYPE_SESSION, const_cast<ushort*>(login.password.utf16()),
                                       ociTextBytes(login.password), oci::ATTR_PASSWORD, error)))
        return reportError(QStringLiteral("Could not set password"));
    if (!oci::succeeded(ociApi.SessionBegin(serviceContext, error, session, oci::CRED_RDBMS, oci::DEFAULT)))
        return reportError(QStringLiteral("Could not authenticate you(1)"));
    // Set before the next call, so that a failure there still makes teardown end the session that
    // has begun.
    sessionBegun = true;
    if (!oci::succeeded(ociApi.AttrSet(serviceContext, oci::HTYPE_SVCCTX, session, 0, oci::ATTR_SESSION, error)))
        return reportError(QStringLiteral("Could not authenticate you(2)"));

    if (!oci::succeeded(
            ociApi.HandleAlloc(environment, reinterpret_cast<void**>(&statement), oci::HTYPE_STMT, 0, nullptr))) {
        statement = nullptr;
        return reportError(QStringLiteral("Could not allocate statement handle"));
    }
    // Only a null string skips the preparation; an empty but non-null one is still sent to OCI.
    if (!sql.isNull()
        && !oci::succeeded(
            ociApi.StmtPrepare(statement, error, ociText(sql), ociTextBytes(sql), oci::NTV_SYNTAX, oci::DEFAULT)))
        return reportError(QStringLiteral("Could not parse the SQL code"));
    return 0;
}

QString OciConnection::errorText(void* handle, oci::ub4 handleType, oci::sb4* code)
{
    // 800 bytes make 400 UTF-16 units, zeroed at the start. With a null handle nothing is read,
    // and the result is an empty text with code 0.
    ushort buffer[errorBufferBytes / 2] = {};
    oci::sb4 errorCode = 0;
    if (handle)
        ociApi.ErrorGet(handle, 1, nullptr, &errorCode, reinterpret_cast<oci::OraText*>(buffer), errorBufferBytes,
                        handleType);
    // Never read past the buffer, whatever OCI wrote into it.
    buffer[errorBufferBytes / 2 - 1] = 0;
    if (code)
        *code = errorCode;
    return QString::fromUtf16(buffer);
}

char OciConnection::reportError(const QString& context)
{
    return failRun(owner, QStringLiteral("OCI FAILED: ") + context + QStringLiteral(": ")
                              + errorText(error, oci::HTYPE_ERROR));
}

void OciConnection::teardown()
{
    // Without the library there are no entry points to call, and no handle can have come from it.
    if (!ociLoaded())
        return;
    if (statement) {
        ociApi.HandleFree(statement, oci::HTYPE_STMT);
        statement = nullptr;
    }
    if (sessionBegun) {
        // Ending a session commits its open transaction. Both actions commit
        // what they pass on as done, so whatever is still open here belongs
        // to a failed or stopped run and must not stay.
        ociApi.TransRollback(serviceContext, error, oci::DEFAULT);
        // The session ends before the server is detached, because ending it still needs the
        // connection.
        ociApi.SessionEnd(serviceContext, error, session, oci::DEFAULT);
        sessionBegun = false;
    }
    if (serverAttached) {
        ociApi.ServerDetach(server, error, oci::DEFAULT);
        serverAttached = false;
    }
    struct Handle {
        void** handle;
        oci::ub4 type;
    };
    // The environment comes last because the other handles were allocated from it. The error
    // handle is freed only now, as the rollback, session end and detach above still use it.
    const Handle handles[] = {
        {reinterpret_cast<void**>(&server), oci::HTYPE_SERVER},
        {reinterpret_cast<void**>(&serviceContext), oci::HTYPE_SVCCTX},
        {reinterpret_cast<void**>(&error), oci::HTYPE_ERROR},
        {reinterpret_cast<void**>(&session), oci::HTYPE_SESSION},
        {reinterpret_cast<void**>(&environment), oci::HTYPE_ENV},
    };
    // Pointers are cleared once freed, so a second teardown finds nothing left to release.
    for (const Handle& h : handles) {
        if (*h.handle) {
            ociApi.HandleFree(*h.handle, h.type);
            *h.handle = nullptr;
        }
    }
}
