// Test access to the OCI stand-in: the library loaded by dlopen from the
// folder beside the application folder, a SQLite database made with the
// sqlite3 shell, and a logged-in UTF-16 session with small helpers.
#pragma once

#include "platform/oci/oci_api.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <dlfcn.h>

namespace ocitest {

// Loads the OCI library at run time and runs real sessions on a throwaway SQLite database. The
// function table filled by oci() is shared by the whole process, and the calls made here go
// through it. A Session builds its file with the sqlite3 shell, then open() creates the
// environment and handles, attaches, logs in and leaves one statement handle that prepare() and
// run() reuse. Text goes out as UTF-16 with byte lengths through Text and comes back through
// errorText(). close() undoes what open() reached.
#define OCI_TEST_ENTRY(name) decltype(&::name) name = nullptr;

struct Oci
{
    // decltype takes the pointer type from the declaration in the header, so a call through the
    // table is checked by the compiler like a direct call.
    OCI_TEST_ENTRY(OCIEnvCreate)
    OCI_TEST_ENTRY(OCIEnvNlsCreate)
    OCI_TEST_ENTRY(OCIHandleAlloc)
    OCI_TEST_ENTRY(OCIHandleFree)
    OCI_TEST_ENTRY(OCIDescriptorFree)
    OCI_TEST_ENTRY(OCIErrorGet)
    OCI_TEST_ENTRY(OCIAttrSet)
    OCI_TEST_ENTRY(OCIAttrGet)
    OCI_TEST_ENTRY(OCIServerAttach)
    OCI_TEST_ENTRY(OCIServerDetach)
    OCI_TEST_ENTRY(OCISessionBegin)
    OCI_TEST_ENTRY(OCISessionEnd)
    OCI_TEST_ENTRY(OCITransCommit)
    OCI_TEST_ENTRY(OCITransRollback)
    OCI_TEST_ENTRY(OCIStmtPrepare)
    OCI_TEST_ENTRY(OCIStmtExecute)
    OCI_TEST_ENTRY(OCIStmtFetch2)
    OCI_TEST_ENTRY(OCIParamGet)
    OCI_TEST_ENTRY(OCIDefineByPos)
    OCI_TEST_ENTRY(OCIBindByPos)
    OCI_TEST_ENTRY(OCIBindByPos2)
    OCI_TEST_ENTRY(OCIBindArrayOfStruct)
    OCI_TEST_ENTRY(standin_live_handles)
};

#undef OCI_TEST_ENTRY

inline QString libraryPath()
{
    return QString(DRAVIK_APP_DIR) + "/../oracle/libclntsh.so";
}

// The loaded library; the test fails when it or an entry is missing.
inline const Oci& oci()
{
    // A function-local static is filled once, on the first call. The library is not unloaded
    // afterwards, so the pointers stay valid until the process ends.
    static Oci o = [] {
        Oci r;
        // RTLD_NOW resolves the library's own symbols at load time, so an unresolved function
        // shows up here and not in the middle of a test. RTLD_LOCAL keeps its symbols away from
        // libraries loaded later.
        void* lib = dlopen(libraryPath().toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return r;
// The macro uses the entry name twice, as the member and as the string for dlsym. An entry added
// to the struct must be added to this list too, or its pointer stays null.
#define OCI_TEST_RESOLVE(name) r.name = reinterpret_cast<decltype(r.name)>(dlsym(lib, #name));
        OCI_TEST_RESOLVE(OCIEnvCreate)
        OCI_TEST_RESOLVE(OCIEnvNlsCreate)
        OCI_TEST_RESOLVE(OCIHandleAlloc)
        OCI_TEST_RESOLVE(OCIHandleFree)
        OCI_TEST_RESOLVE(OCIDescriptorFree)
        OCI_TEST_RESOLVE(OCIErrorGet)
        OCI_TEST_RESOLVE(OCIAttrSet)
        OCI_TEST_RESOLVE(OCIAttrGet)
        OCI_TEST_RESOLVE(OCIServerAttach)
        OCI_TEST_RESOLVE(OCIServerDetach)
        OCI_TEST_RESOLVE(OCISessionBegin)
        OCI_TEST_RESOLVE(OCISessionEnd)
        OCI_TEST_RESOLVE(OCITransCommit)
        OCI_TEST_RESOLVE(OCITransRollback)
        OCI_TEST_RESOLVE(OCIStmtPrepare)
        OCI_TEST_RESOLVE(OCIStmtExecute)
        OCI_TEST_RESOLVE(OCIStmtFetch2)
        OCI_TEST_RESOLVE(OCIParamGet)
        OCI_TEST_RESOLVE(OCIDefineByPos)
        OCI_TEST_RESOLVE(OCIBindByPos)
        OCI_TEST_RESOLVE(OCIBindByPos2)
        OCI_TEST_RESOLVE(OCIBindArrayOfStruct)
        OCI_TEST_RESOLVE(standin_live_handles)
#undef OCI_TEST_RESOLVE
        return r;
    }();
    return o;
}

// Runs SQL on a database file with the sqlite3 shell; returns its output.
inline QString sqliteShell(const QString& file, const QString& sql)
{
    QProcess p;
    // The arguments go to the program as a list with no command shell between, so quotes and line
    // breaks in the SQL need no escaping.
    p.start("sqlite3", {"-batch", file, sql});
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Trimming removes the newline after the last row, so expected texts in the tests end without
    // one.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// UTF-16 text and its size in bytes, as OCI takes it in a UTF-16 environment.
struct Text
{
    explicit Text(const QString& s) : value(s) {}
    // The pointer belongs to `value`, so the Text must outlive the call that reads it.
    const OraText* data() const { return reinterpret_cast<const OraText*>(value.utf16()); }
    // Counts two bytes for each UTF-16 unit and leaves out the terminator: "scott" gives 10.
    ub4 bytes() const { return static_cast<ub4>(value.size() * 2); }
    QString value;
};

inline QString errorText(void* handle, ub4 type, sb4* code = nullptr)
{
    // 400 units make the 800 bytes that sizeof passes on, since the call takes the buffer size in
    // bytes.
    char16_t buffer[400] = {};
    sb4 c = 0;
    if (oci().OCIErrorGet(handle, 1, nullptr, &c, reinterpret_cast<OraText*>(buffer), sizeof buffer, type)
        != OCI_SUCCESS)
        return QString();
    // The code is written only when an error record was read; otherwise the caller's variable
    // keeps its old value.
    if (code)
        *code = c;
    return QString::fromUtf16(buffer).trimmed();
}

// A database file with the login scott/tiger and a UTF-16 session on it.
class Session
{
public:
    explicit Session(const QString& setupSql = QString())
    {
        file = dir.filePath("test.db");
        sqliteShell(file, "CREATE TABLE oci_users (name TEXT PRIMARY KEY, password TEXT);"
                          "INSERT INTO oci_users VALUES ('scott', 'tiger');" + setupSql);
    }
    // The body of the destructor runs before the members are destroyed, so the session is closed
    // before `dir` removes the database file.
    ~Session() { close(); }

    // Environment, handles, attach and login; false (with `failure` set) when a step fails.
    bool open(const QString& connect = QString(), const QString& user = "scott", const QString& password = "tiger")
    {
        const Oci& o = oci();
        if (o.OCIEnvCreate(&env, OCI_UTF16, nullptr, nullptr, nullptr, nullptr, 0, nullptr) != OCI_SUCCESS)
            return false;
        o.OCIHandleAlloc(env, reinterpret_cast<void**>(&err), OCI_HTYPE_ERROR, 0, nullptr);
        o.OCIHandleAlloc(env, reinterpret_cast<void**>(&svc), OCI_HTYPE_SVCCTX, 0, nullptr);
        o.OCIHandleAlloc(env, reinterpret_cast<void**>(&srv), OCI_HTYPE_SERVER, 0, nullptr);
        o.OCIHandleAlloc(env, reinterpret_cast<void**>(&usr), OCI_HTYPE_SESSION, 0, nullptr);
        // A null connect string selects the session's own database file.
        Text link(connect.isNull() ? file : connect);
        lastResult = o.OCIServerAttach(srv, err, link.data(), static_cast<sb4>(link.bytes()), OCI_DEFAULT);
        if (lastResult != OCI_SUCCESS) {
            failure = errorText(err, OCI_HTYPE_ERROR);
            return false;
        }
        // `attached` and `begun` record how far open() came, so that close() after a failed login
        // detaches the server but ends no session.
        attached = true;
        // The service context must know its server before the login, because OCISessionBegin is
        // given only the context and the user handle.
        o.OCIAttrSet(svc, OCI_HTYPE_SVCCTX, srv, 0, OCI_ATTR_SERVER, err);
        Text u(user), p(password);
        o.OCIAttrSet(usr, OCI_HTYPE_SESSION, const_cast<OraText*>(u.data()), u.bytes(), OCI_ATTR_USERNAME, err);
        o.OCIAttrSet(usr, OCI_HTYPE_SESSION, const_cast<OraText*>(p.data()), p.bytes(), OCI_ATTR_PASSWORD, err);
        lastResult = o.OCISessionBegin(svc, err, usr, OCI_CRED_RDBMS, OCI_DEFAULT);
        if (lastResult != OCI_SUCCESS) {
            failure = errorText(err, OCI_HTYPE_ERROR);
            return false;
        }
        begun = true;
        // Statements and commits run through the service context, so the logged-in session has to
        // be set on it first.
        o.OCIAttrSet(svc, OCI_HTYPE_SVCCTX, usr, 0, OCI_ATTR_SESSION, err);
        o.OCIHandleAlloc(env, reinterpret_cast<void**>(&stmt), OCI_HTYPE_STMT, 0, nullptr);
        return true;
    }

    void close()
    {
        const Oci& o = oci();
        // A null environment means nothing is open. This lets a test call close() itself and the
        // destructor call it again.
        if (!env)
            return;
        // The order is the reverse of open(): statement, session, server connection, then the
        // handles. The environment goes last because the others were allocated from it.
        if (stmt)
            o.OCIHandleFree(stmt, OCI_HTYPE_STMT);
        if (begun)
            o.OCISessionEnd(svc, err, usr, OCI_DEFAULT);
        if (attached)
            o.OCIServerDetach(srv, err, OCI_DEFAULT);
        o.OCIHandleFree(srv, OCI_HTYPE_SERVER);
        o.OCIHandleFree(svc, OCI_HTYPE_SVCCTX);
        o.OCIHandleFree(err, OCI_HTYPE_ERROR);
        o.OCIHandleFree(usr, OCI_HTYPE_SESSION);
        o.OCIHandleFree(env, OCI_HTYPE_ENV);
        env = nullptr;
        stmt = nullptr;
        begun = attached = false;
    }

    sword prepare(const QString& sql)
    {
        Text t(sql);
        return oci().OCIStmtPrepare(stmt, err, t.data(), t.bytes(), OCI_NTV_SYNTAX, OCI_DEFAULT);
    }

    // Prepares and executes once (iterations 1, or 0 for a query).
    sword run(const QString& sql, ub4 mode = OCI_DEFAULT, ub4 iterations = 1)
    {
        // A failed prepare returns its own code and nothing is executed.
        sword rc = prepare(sql);
        if (rc != OCI_SUCCESS)
            return rc;
        return oci().OCIStmtExecute(svc, stmt, err, iterations, 0, nullptr, nullptr, mode);
    }

    QString error(sb4* code = nullptr) { return errorText(err, OCI_HTYPE_ERROR, code); }

    ub4 stmtAttr(ub4 attribute)
    {
        // Starting from 0 gives a defined result when the attribute cannot be read.
        ub4 v = 0;
        oci().OCIAttrGet(stmt, OCI_HTYPE_STMT, &v, nullptr, attribute, err);
        return v;
    }

    // The shell is a separate process with its own connection, so it sees committed rows and not
    // those of this session's open transaction.
    QString shell(const QString& sql) { return sqliteShell(file, sql); }

    QTemporaryDir dir;
    QString file;
    OCIEnv* env = nullptr;
    OCIError* err = nullptr;
    OCISvcCtx* svc = nullptr;
    OCIServer* srv = nullptr;
    OCISession* usr = nullptr;
    OCIStmt* stmt = nullptr;
    bool attached = false, begun = false;
    // Result of the latest attach or login; `failure` holds the error text when that step failed.
    sword lastResult = OCI_SUCCESS;
    QString failure;
};

} // namespace ocitest
