// Statements on SQLite with Oracle's execution model: deferred parse,
// implicit transactions, array DML with batch errors.
#include "statement_engine.h"
#include "ora_errors.h"

#include "bind_values.h"
#include "call_support.h"
#include "bind_targets.h"
#include "column_limit.h"
#include "oracle_names.h"
#include "table_extensions.h"
#include "text_codec.h"

#include <sqlite3.h>

#include <cctype>
#include <cstring>

namespace ocistandin {

namespace {

std::string firstWord(const std::string& sql, size_t& end)
{
    size_t i = 0;
    for (;;) {
        while (i < sql.size() && (std::isspace(static_cast<unsigned char>(sql[i])) || sql[i] == '('))
            ++i;
        if (sql.compare(i, 2, "--") == 0) {
            size_t nl = sql.find('\n', i);
            i = nl == std::string::npos ? sql.size() : nl + 1;
        } else if (sql.compare(i, 2, "/*") == 0) {
            size_t close = sql.find("*/", i + 2);
            i = close == std::string::npos ? sql.size() : close + 2;
        } else {
            break;
        }
    }
    std::string word;
    while (i < sql.size() && (std::isalpha(static_cast<unsigned char>(sql[i])) || sql[i] == '_'))
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++])));
    end = i;
    return word;
}

ub2 typeOf(const std::string& word)
{
    if (word == "SELECT" || word == "WITH" || word == "VALUES") return OCI_STMT_SELECT;
    if (word == "UPDATE") return OCI_STMT_UPDATE;
    if (word == "DELETE") return OCI_STMT_DELETE;
    if (word == "INSERT" || word == "REPLACE") return OCI_STMT_INSERT;
    if (word == "CREATE") return OCI_STMT_CREATE;
    if (word == "DROP" || word == "TRUNCATE") return OCI_STMT_DROP;
    if (word == "ALTER") return OCI_STMT_ALTER;
    if (word == "BEGIN") return OCI_STMT_BEGIN;
    if (word == "DECLARE") return OCI_STMT_DECLARE;
    return OCI_STMT_UNKNOWN;
}

bool isDdl(ub2 type) { return type == OCI_STMT_CREATE || type == OCI_STMT_DROP || type == OCI_STMT_ALTER; }

// TRUNCATE TABLE t runs as DELETE FROM t.
std::string sqliteText(const std::string& sql)
{
    size_t end = 0;
    if (firstWord(sql, end) != "TRUNCATE")
        return sql;
    std::string rest = sql.substr(end);
    size_t tableEnd = 0;
    if (firstWord(rest, tableEnd) == "TABLE")
        rest = rest.substr(tableEnd);
    return "DELETE FROM " + rest;
}

bool onlyBlanks(const char* tail)
{
    for (; tail && *tail; ++tail)
        if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';')
            return false;
    return true;
}

void resetState(Stmt* s)
{
    s->executed = false;
    s->finished = false;
    s->rowPending = false;
    s->endReported = false;
    s->columnsKnown = false;
    s->columns.clear();
    s->rowsFetched = 0;
    s->rowCount = 0;
    s->dmlErrors = 0;
}

// Compiles the statement for database d (again when it changed); 0 or an error.
sword compile(Stmt* s, const std::shared_ptr<Database>& d, ErrorHandle* e)
{
    if (s->compiled && s->database == d) {
        sqlite3_reset(s->compiled.get());
        sqlite3_clear_bindings(s->compiled.get());
        return OCI_SUCCESS;
    }
    s->compiled.reset();
    s->database = d;
    // SQLite would read these as a syntax error (or t@link as a parameter).
    if (const int code = tableExtensionError(d->db, s->sql))
        return fail(e, code);
    // Values written to a column get Oracle's checks: binds through their
    // targets, other value expressions wrapped in ORA_STORE.
    WriteTargets writes = findWriteTargets(d->db, s->sql);
    std::string text = writes.wrapped.empty() ? sqliteText(s->sql) : writes.wrapped;
    const char* tail = nullptr;
    int rc;
    std::string detail;
    int nameError = 0;
    {
        TouchedTables touched(d->db);
        rc = s->compiled.prepare(d->db, text.c_str(), static_cast<int>(text.size()), &tail);
        if (rc == SQLITE_OK && s->compiled && !isDdl(s->statementType))
            nameError = checkOracleNames(d->db, s->sql, touched, detail);
        s->shaped = touched.shaped;
    }
    if (rc != SQLITE_OK)
        return fail(e, fromSqlite(d->db, rc, &text));
    if (!s->compiled)
        return fail(e, ora::InvalidSqlStatement);
    if (!nameError && sqlite3_column_count(s->compiled.get()) > kMaxColumns)
        nameError = ora::TooManyColumns;
    if (!onlyBlanks(tail) || nameError) {
        s->compiled.reset();
        return nameError ? fail(e, oraError(nameError, nameError == ora::InvalidIdentifier ? detail : std::string()))
                         : fail(e, ora::NotProperlyEnded);
    }
    s->targets = std::move(writes.binds);
    return OCI_SUCCESS;
}

// Binds row `row` of every bind array; an error with code 0 when all went well.
OraError bindRow(Stmt* s, ub4 row, bool requireAll)
{
    const int count = sqlite3_bind_parameter_count(s->compiled.get());
    for (auto& entry : s->binds)
        if (static_cast<int>(entry.first) > count)
            return oraError(ora::IllegalVariable);
    if (requireAll)
        for (int p = 1; p <= count; ++p)
            if (!s->binds.count(static_cast<ub4>(p)))
                return oraError(ora::NotAllVariablesBound);
    static thread_local std::string scratch;
    std::string detail;
    for (auto& entry : s->binds) {
        auto target = s->targets.find(entry.first);
        int code = bindRowValue(*entry.second, row, s->env->utf16, s->compiled.get(),
                                target == s->targets.end() ? nullptr : &target->second, scratch, detail);
        if (code)
            return oraError(code, detail);
    }
    return OraError();
}

// Steps a DML statement to its end; SQLITE_DONE or the failing result code.
int runToEnd(sqlite3_stmt* st)
{
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    return rc;
}

// Errors of the database rather than of a row (locked by another process,
// file removed, disk full): they fail the whole execution, also with batch
// errors, instead of every row waiting for them in turn.
bool isDatabaseFault(int rc)
{
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
        return true;
    default:
        return false;
    }
}

sword commitIfOpen(Database* d, ErrorHandle* e)
{
    if (sqlite3_get_autocommit(d->db))
        return OCI_SUCCESS;
    int rc = sqlite3_exec(d->db, "COMMIT", nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? OCI_SUCCESS : fail(e, fromSqlite(d->db, rc));
}

// DDL that creates or alters tables or views runs in a transaction of its
// own, undone when a table or view would have more columns than Oracle allows.
sword executeShapingDdl(Stmt* s, ErrorHandle* e)
{
    sqlite3* db = s->database->db;
    int rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return fail(e, fromSqlite(db, rc));
    OraError error = bindRow(s, 0, true);
    if (!error.code) {
        rc = runToEnd(s->compiled.get());
        if (rc != SQLITE_DONE)
            error = fromSqlite(db, rc);
    }
    sqlite3_reset(s->compiled.get());
    for (const auto& shaped : s->shaped)
        if (!error.code && tableColumnCount(db, shaped.first, shaped.second) > kMaxColumns)
            error = oraError(ora::TooManyColumns);
    if (error.code) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return fail(e, error);
    }
    rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        error = fromSqlite(db, rc);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return fail(e, error);
    }
    s->executed = true;
    s->finished = true;
    return OCI_SUCCESS;
}

sword executeDml(Stmt* s, ErrorHandle* e, ub4 iters, ub4 rowoff, ub4 mode)
{
    sqlite3* db = s->database->db;
    const bool ddl = isDdl(s->statementType);
    if (ddl) {
        // DDL commits the work before it, and itself.
        sword rc = commitIfOpen(s->database.get(), e);
        if (rc != OCI_SUCCESS)
            return rc;
    } else if (sqlite3_get_autocommit(db)) {
        int rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return fail(e, fromSqlite(db, rc));
    }
    if (ddl && !s->shaped.empty())
        return executeShapingDdl(s, e);
    const bool batch = (mode & OCI_BATCH_ERRORS) != 0;
    e->batch.clear();
    for (ub4 i = 0; i < (ddl ? 1u : iters); ++i) {
        const ub4 row = rowoff + i;
        OraError error = bindRow(s, row, true);
        bool failed = error.code != 0;
        if (!failed) {
            int rc = runToEnd(s->compiled.get());
            if (rc == SQLITE_DONE) {
                s->rowCount += static_cast<ub8>(sqlite3_changes(db));
            } else {
                error = fromSqlite(db, rc);
                failed = true;
                if (batch && isDatabaseFault(rc)) {
                    sqlite3_reset(s->compiled.get());
                    return fail(e, error);
                }
            }
        }
        sqlite3_reset(s->compiled.get());
        if (!failed)
            continue;
        if (!batch)
            return fail(e, error);
        e->batch.push_back(BatchError{error, row});
    }
    s->executed = true;
    s->finished = true;
    s->dmlErrors = static_cast<ub4>(e->batch.size());
    if (mode & OCI_COMMIT_ON_SUCCESS) {
        sword rc = commitIfOpen(s->database.get(), e);
        if (rc != OCI_SUCCESS)
            return rc;
    }
    return s->dmlErrors ? warn(e, ora::ArrayDmlErrors) : OCI_SUCCESS;
}

} // namespace

std::shared_ptr<Database> sessionDatabase(SvcCtx* svc)
{
    if (!svc)
        return nullptr;
    auto* session = find<Session>(svc->session, OCI_HTYPE_SESSION);
    if (!session || !session->begun || !session->database || !session->database->attached)
        return nullptr;
    return session->database;
}

sword prepareStatement(Stmt* s, ErrorHandle* e, const OraText* text, ub4 bytes)
{
    std::string sql;
    if (!text || bytes == 0 || !callerTextToUtf8(text, bytes, s->env->utf16, sql))
        return fail(e, ora::InvalidStatementLength);
    s->compiled.reset();
    s->database.reset();
    // A new statement text starts without the binds and defines of the old one.
    for (auto& b : s->binds)
        freeHandle(b.second);
    for (auto& d : s->defines)
        freeHandle(d.second);
    s->binds.clear();
    s->defines.clear();
    s->sql = sql;
    size_t end = 0;
    s->statementType = typeOf(firstWord(sql, end));
    s->prepared = true;
    resetState(s);
    return OCI_SUCCESS;
}

sword executeStatement(SvcCtx* svc, Stmt* s, ErrorHandle* e, ub4 iters, ub4 rowoff, ub4 mode)
{
    if (!s->prepared)
        return fail(e, ora::NotPrepared);
    std::shared_ptr<Database> d = sessionDatabase(svc);
    if (!d)
        return fail(e, ora::NotLoggedOn);
    const ub4 known = OCI_DESCRIBE_ONLY | OCI_COMMIT_ON_SUCCESS | OCI_BATCH_ERRORS;
    if (mode & ~known)
        return fail(e, ora::UnreasonableConversion, "execute mode not supported");
    // SQLite would take BEGIN for a transaction; PL/SQL blocks do not run here.
    if (s->statementType == OCI_STMT_BEGIN || s->statementType == OCI_STMT_DECLARE)
        return fail(e, ora::InvalidSqlStatement, "PL/SQL blocks are not supported");
    resetState(s);
    e->batch.clear();
    sword rc = compile(s, d, e);
    if (rc != OCI_SUCCESS)
        return rc;
    const bool query = sqlite3_column_count(s->compiled.get()) > 0 && sqlite3_stmt_readonly(s->compiled.get());
    if (mode & OCI_DESCRIBE_ONLY) {
        // Described, not run: the columns are known, a fetch needs an execute.
        if (query)
            bindRow(s, rowoff, false);
        ensureColumns(s);
        return OCI_SUCCESS;
    }
    if (!query) {
        if (iters == 0)
            return fail(e, ora::ZeroIterations);
        return executeDml(s, e, iters, rowoff, mode);
    }
    OraError bindError = bindRow(s, rowoff, true);
    if (bindError.code)
        return fail(e, bindError);
    s->executed = true;
    if (iters > 0) {
        sword f = fetchRows(s, e, iters);
        if (f == OCI_ERROR)
            return f;
    }
    if (mode & OCI_COMMIT_ON_SUCCESS)
        return commitIfOpen(d.get(), e);
    return OCI_SUCCESS;
}

} // namespace ocistandin
