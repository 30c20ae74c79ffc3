// The stand-in's handles and descriptors, the process-wide registry that
// validates every handle a caller passes in, and the live-handle count.
#pragma once

#include "oci_api.h"
#include "ora_errors.h"
#include "sqlite_statement.h"

#include <map>
#include <set>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>


namespace ocistandin {

struct Env;

struct Handle
{
    explicit Handle(ub4 t, Env* e) : type(t), env(e) {}
    virtual ~Handle() = default;
    ub4 type;
    Env* env;
    std::vector<char> userMemory; // xtramem_sz of OCIHandleAlloc
};

struct Env : Handle
{
    Env() : Handle(OCI_HTYPE_ENV, this) {}
    bool utf16 = false;
    std::unordered_set<Handle*> children;
    OraError error;
    bool hasError = false;
};

struct BatchError
{
    OraError error;
    ub4 rowOffset = 0;
};

struct ErrorHandle : Handle
{
    using Handle::Handle;
    OraError error;
    bool hasError = false;
    ub4 rowOffset = 0;                // of a row error copied in by OCIParamGet
    std::vector<BatchError> batch;    // row errors of the last batch-errors execution
};

// One open SQLite database; shared by the server handle and the statements
// that ran on it, closed when the last of them lets go.
struct Database
{
    ~Database();
    sqlite3* db = nullptr;
    bool attached = true; // false after OCIServerDetach
};

struct Server : Handle
{
    using Handle::Handle;
    std::shared_ptr<Database> database;
};

struct Session : Handle
{
    using Handle::Handle;
    std::string user, password; // UTF-8
    bool begun = false;
    std::shared_ptr<Database> database;
};

struct SvcCtx : Handle
{
    using Handle::Handle;
    Server* server = nullptr;
    Session* session = nullptr;
};

struct Stmt;

// The table column a bind position writes to (see bind_targets.h).
struct BindTarget
{
    ub2 type = 0;        // Oracle type of the column
    size_t maxBytes = 0; // VARCHAR2(n), CHAR(n), RAW(n): n; 0 when unlimited
    size_t maxChars = 0; // NVARCHAR2(n), NCHAR(n): n
    int precision = 0, scale = 0;
    std::string label;   // "table"."column" for messages
};

struct Bind : Handle
{
    Bind(Env* e, Stmt* s) : Handle(OCI_HTYPE_BIND, e), stmt(s) {}
    Stmt* stmt;
    ub4 position = 0;
    void* value = nullptr;
    sb8 valueSize = 0;
    ub2 dty = 0;
    void* indicators = nullptr;
    void* lengths = nullptr;
    bool lengths32 = false; // ub4 lengths (OCIBindByPos2) or ub2 (OCIBindByPos)
    ub2* returnCodes = nullptr;
    ub4 valueSkip = 0, indicatorSkip = 0, lengthSkip = 0, returnCodeSkip = 0;
};

struct Define : Handle
{
    Define(Env* e, Stmt* s) : Handle(OCI_HTYPE_DEFINE, e), stmt(s) {}
    Stmt* stmt;
    ub4 position = 0;
    void* value = nullptr;
    sb4 valueSize = 0;
    ub2 dty = 0;
    sb2* indicators = nullptr;
    ub2* lengths = nullptr;
    ub2* returnCodes = nullptr;
};

// The description of one select-list column.
struct ColumnInfo
{
    ub2 type = SQLT_CHR;
    ub2 size = 4000;
    sb2 precision = 0;
    sb1 scale = 0;
    ub1 nullable = 1;
    // CHAR(n) values come back padded with blanks to n bytes, or to n
    // characters with character semantics; 0: not padded.
    ub2 padBytes = 0;
    ub2 padChars = 0;
    std::string name; // UTF-8
};

struct Param : Handle
{
    Param(Env* e, Stmt* s) : Handle(OCI_DTYPE_PARAM, e), stmt(s) {}
    Stmt* stmt;
    ColumnInfo column;
    std::string callerName;  // the name in the environment's encoding, NUL-terminated
    ub4 callerNameBytes = 0; // its size without the NUL
};

struct Stmt : Handle
{
    using Handle::Handle;
    std::string sql; // UTF-8
    bool prepared = false;
    ub2 statementType = OCI_STMT_UNKNOWN;
    std::shared_ptr<Database> database;
    SqliteStatement compiled; // declared after database: finalized before it goes
    bool executed = false;
    bool finished = false;     // the cursor ran past its last row
    bool rowPending = false;   // a stepped row not yet handed out
    bool endReported = false;  // OCI_NO_DATA was returned: a further fetch is out of sequence
    bool columnsKnown = false;
    std::vector<ColumnInfo> columns;
    std::map<ub4, Bind*> binds;
    std::map<ub4, BindTarget> targets; // columns the bind positions write to
    // (schema, name) of the tables and views a DDL statement creates or alters.
    std::set<std::pair<std::string, std::string>> shaped;
    std::map<ub4, Define*> defines;
    std::unordered_set<Param*> params;
    ub4 rowsFetched = 0;
    ub8 rowCount = 0;
    ub4 dmlErrors = 0;
};

// Registry of live handles. Every public function resolves the caller's
// pointers through it, so a freed or foreign pointer is refused instead of
// being followed.
void registerHandle(Handle* h);
// Frees h and everything it owns (an environment: all its handles; a
// statement: its binds, defines and parameters).
void freeHandle(Handle* h);
Handle* findHandle(const void* p, ub4 type);
long liveHandles();

template <class T> T* find(const void* p, ub4 type)
{
    return static_cast<T*>(findHandle(p, type));
}

} // namespace ocistandin
