// Environment, handle, connection, login, transaction and error functions.
#include "call_support.h"
#include "statement_engine.h"
#include "sql_functions.h"
#include "sqlite_statement.h"
#include "text_codec.h"
#include "ora_errors.h"

#include <sqlite3.h>

#include <cstring>
#include <sys/stat.h>

using namespace ocistandin;

namespace {

sword createEnv(OCIEnv** envhpp, ub4 mode, bool utf16, size_t xtramemsz, void** usrmempp)
{
    if (!envhpp)
        return OCI_ERROR;
    *envhpp = nullptr;
    auto* env = new Env;
    env->utf16 = utf16;
    if (xtramemsz && usrmempp) {
        env->userMemory.assign(xtramemsz, 0);
        *usrmempp = env->userMemory.data();
    }
    registerHandle(env);
    *envhpp = reinterpret_cast<OCIEnv*>(env);
    return OCI_SUCCESS;
}

bool isFile(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool openDatabase(const std::string& path, std::shared_ptr<Database>& out)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto database = std::make_shared<Database>();
    database->db = db;
    if (rc != SQLITE_OK)
        return false;
    // Another process's lock is waited for here too, not taken for a file
    // that is no database.
    sqlite3_busy_timeout(db, 5000);
    // A file that is not a database fails here, not at the first statement.
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    // A double-quoted name is a name, never a string literal, as in Oracle.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // Commits reach the operating system, which writes them out in its own
    // time: a crash of the program loses nothing committed, a crash of the
    // machine may lose the last commits. A test stand-in does not wait for disks.
    sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE TEMP VIEW IF NOT EXISTS dual AS SELECT 'X' AS DUMMY", nullptr, nullptr, nullptr);
    registerOracleFunctions(db);
    out = database;
    return true;
}

bool loginMatches(sqlite3* db, const std::string& user, const std::string& password)
{
    SqliteStatement st;
    const char* sql = "SELECT 1 FROM oci_users WHERE name = ?1 COLLATE NOCASE AND password = ?2";
    if (st.prepare(db, sql) != SQLITE_OK || !st)
        return false;
    sqlite3_bind_text(st.get(), 1, user.data(), static_cast<int>(user.size()), SQLITE_STATIC);
    sqlite3_bind_text(st.get(), 2, password.data(), static_cast<int>(password.size()), SQLITE_STATIC);
    return sqlite3_step(st.get()) == SQLITE_ROW;
}

sword endTransaction(OCISvcCtx* svchp, OCIError* errhp, const char* sql)
{
    auto* svc = find<SvcCtx>(svchp, OCI_HTYPE_SVCCTX);
    ErrorHandle* e = beginCall(errhp);
    if (!svc || !e)
        return OCI_INVALID_HANDLE;
    std::shared_ptr<Database> database = sessionDatabase(svc);
    if (!database)
        return fail(e, ora::NotLoggedOn);
    if (!sqlite3_get_autocommit(database->db)) {
        int rc = sqlite3_exec(database->db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return fail(e, fromSqlite(database->db, rc));
    }
    return OCI_SUCCESS;
}

} // namespace

extern "C" {

sword OCIEnvCreate(OCIEnv** envhpp, ub4 mode, void*, OCIMallocFn, OCIReallocFn, OCIFreeFn, size_t xtramemsz,
                   void** usrmempp)
{
    return createEnv(envhpp, mode, (mode & OCI_UTF16) != 0, xtramemsz, usrmempp);
}

sword OCIEnvNlsCreate(OCIEnv** envhpp, ub4 mode, void*, OCIMallocFn, OCIReallocFn, OCIFreeFn, size_t xtramemsz,
                      void** usrmempp, ub2 charset, ub2)
{
    bool utf16 = charset == OCI_UTF16ID || (charset == 0 && (mode & OCI_UTF16) != 0);
    return createEnv(envhpp, mode, utf16, xtramemsz, usrmempp);
}

sword OCIHandleAlloc(const void* parenth, void** hndlpp, ub4 type, size_t xtramem_sz, void** usrmempp)
{
    auto* env = find<Env>(parenth, OCI_HTYPE_ENV);
    if (!env || !hndlpp)
        return OCI_INVALID_HANDLE;
    *hndlpp = nullptr;
    Handle* h = nullptr;
    switch (type) {
    case OCI_HTYPE_ERROR: h = new ErrorHandle(type, env); break;
    case OCI_HTYPE_SVCCTX: h = new SvcCtx(type, env); break;
    case OCI_HTYPE_STMT: h = new Stmt(type, env); break;
    case OCI_HTYPE_SERVER: h = new Server(type, env); break;
    case OCI_HTYPE_SESSION: h = new Session(type, env); break;
    default:
        env->error = oraError(ora::IllegalAttribute);
        env->hasError = true;
        return OCI_ERROR;
    }
    if (xtramem_sz && usrmempp) {
        h->userMemory.assign(xtramem_sz, 0);
        *usrmempp = h->userMemory.data();
    }
    registerHandle(h);
    *hndlpp = h;
    env->hasError = false;
    return OCI_SUCCESS;
}

sword OCIHandleFree(void* hndlp, ub4 type)
{
    // Binds and defines belong to their statement and go with it.
    Handle* h = findHandle(hndlp, type);
    if (!h || type == OCI_DTYPE_PARAM || type == OCI_HTYPE_BIND || type == OCI_HTYPE_DEFINE)
        return OCI_INVALID_HANDLE;
    freeHandle(h);
    return OCI_SUCCESS;
}

sword OCIDescriptorFree(void* descp, ub4 type)
{
    if (type != OCI_DTYPE_PARAM)
        return OCI_INVALID_HANDLE;
    Handle* h = findHandle(descp, type);
    if (!h)
        return OCI_INVALID_HANDLE;
    freeHandle(h);
    return OCI_SUCCESS;
}

sword OCIErrorGet(void* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep, OraText* bufp, ub4 bufsiz, ub4 type)
{
    const OraError* error = nullptr;
    Env* env = nullptr;
    if (type == OCI_HTYPE_ERROR) {
        auto* e = find<ErrorHandle>(hndlp, type);
        if (!e)
            return OCI_INVALID_HANDLE;
        env = e->env;
        if (e->hasError)
            error = &e->error;
    } else if (type == OCI_HTYPE_ENV) {
        env = find<Env>(hndlp, type);
        if (!env)
            return OCI_INVALID_HANDLE;
        if (env->hasError)
            error = &env->error;
    } else {
        return OCI_INVALID_HANDLE;
    }
    if (!error || recordno != 1)
        return OCI_NO_DATA;
    if (errcodep)
        *errcodep = error->code;
    if (sqlstate)
        std::memset(sqlstate, 0, env->utf16 ? 2 : 1); // no SQL state is kept
    if (bufp && bufsiz > 0) {
        // Oracle's message texts end with a line feed.
        std::string text = error->text + "\n";
        bool fits = false;
        writeCallerText(text.data(), text.size(), env->utf16, bufp, bufsiz, true, fits);
    }
    return OCI_SUCCESS;
}

sword OCIServerAttach(OCIServer* srvhp, OCIError* errhp, const OraText* dblink, sb4 dblink_len, ub4)
{
    auto* server = find<Server>(srvhp, OCI_HTYPE_SERVER);
    ErrorHandle* e = beginCall(errhp);
    if (!server || !e)
        return OCI_INVALID_HANDLE;
    if (server->database)
        return fail(e, ora::AlreadyConnected);
    std::string path;
    if (dblink_len < 0 || !callerTextToUtf8(dblink, static_cast<size_t>(dblink_len), server->env->utf16, path))
        return fail(e, ora::UnresolvedConnectIdentifier);
    std::shared_ptr<Database> database;
    if (!isFile(path) || !openDatabase(path, database))
        return fail(e, ora::UnresolvedConnectIdentifier);
    server->database = database;
    return OCI_SUCCESS;
}

sword OCIServerDetach(OCIServer* srvhp, OCIError* errhp, ub4)
{
    auto* server = find<Server>(srvhp, OCI_HTYPE_SERVER);
    ErrorHandle* e = beginCall(errhp);
    if (!server || !e)
        return OCI_INVALID_HANDLE;
    if (!server->database)
        return fail(e, ora::NotConnected);
    // Work not committed is rolled back with the connection.
    if (!sqlite3_get_autocommit(server->database->db))
        sqlite3_exec(server->database->db, "ROLLBACK", nullptr, nullptr, nullptr);
    server->database->attached = false;
    server->database.reset();
    return OCI_SUCCESS;
}

sword OCISessionBegin(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 credt, ub4)
{
    auto* svc = find<SvcCtx>(svchp, OCI_HTYPE_SVCCTX);
    auto* session = find<Session>(usrhp, OCI_HTYPE_SESSION);
    ErrorHandle* e = beginCall(errhp);
    if (!svc || !session || !e)
        return OCI_INVALID_HANDLE;
    auto* server = find<Server>(svc->server, OCI_HTYPE_SERVER);
    if (!server || !server->database)
        return fail(e, ora::NotConnected);
    if (credt == OCI_CRED_RDBMS && !session->user.empty() && session->password.empty())
        return fail(e, ora::NullPassword);
    if (credt != OCI_CRED_RDBMS || session->user.empty()
        || !loginMatches(server->database->db, session->user, session->password))
        return fail(e, ora::InvalidLogin);
    session->begun = true;
    session->database = server->database;
    svc->session = session;
    return OCI_SUCCESS;
}

sword OCISessionEnd(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4)
{
    auto* svc = find<SvcCtx>(svchp, OCI_HTYPE_SVCCTX);
    ErrorHandle* e = beginCall(errhp);
    if (!svc || !e)
        return OCI_INVALID_HANDLE;
    auto* session = usrhp ? find<Session>(usrhp, OCI_HTYPE_SESSION) : find<Session>(svc->session, OCI_HTYPE_SESSION);
    if (!session)
        return OCI_INVALID_HANDLE;
    if (!session->begun)
        return fail(e, ora::NotLoggedOn);
    // As documented, the open transaction is committed with the session.
    if (session->database && session->database->attached && !sqlite3_get_autocommit(session->database->db)) {
        const int rc = sqlite3_exec(session->database->db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return fail(e, fromSqlite(session->database->db, rc));
    }
    session->begun = false;
    session->database.reset();
    return OCI_SUCCESS;
}

sword OCITransCommit(OCISvcCtx* svchp, OCIError* errhp, ub4)
{
    return endTransaction(svchp, errhp, "COMMIT");
}

sword OCITransRollback(OCISvcCtx* svchp, OCIError* errhp, ub4)
{
    return endTransaction(svchp, errhp, "ROLLBACK");
}

long standin_live_handles(void)
{
    return liveHandles();
}

} // extern "C"
