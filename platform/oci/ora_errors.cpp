// Standard texts of the Oracle errors the stand-in raises and the mapping of
// SQLite result codes and messages onto them.
#include "ora_errors.h"

#include "oracle_names.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>

namespace ocistandin {

namespace {

const char* standardText(int code)
{
    switch (code) {
    case 1: return "unique constraint (%s) violated";
    case 54: return "resource busy and acquire with NOWAIT specified or timeout expired";
    case 600: return "internal error code, arguments: [%s]";
    case 900: return "invalid SQL statement";
    case 904: return "%s: invalid identifier";
    case 911: return "invalid character";
    case 932: return "inconsistent datatypes";
    case 933: return "SQL command not properly ended";
    case 942: return "table or view does not exist";
    case 955: return "name is already used by an existing object";
    case 1002: return "fetch out of sequence";
    case 1005: return "null password given; logon denied";
    case 1007: return "variable not in select list";
    case 1008: return "not all variables bound";
    case 1012: return "not logged on";
    case 1017: return "invalid username/password; logon denied";
    case 1036: return "illegal variable name/number";
    case 1400: return "cannot insert NULL into (%s)";
    case 1405: return "fetched column value is NULL";
    case 1406: return "fetched column value was truncated";
    case 1460: return "unimplemented or unreasonable conversion requested";
    case 1465: return "invalid hex number";
    case 1722: return "invalid number";
    case 1818: return "'HH24' precludes use of meridian indicator";
    case 1821: return "date format not recognized";
    case 1830: return "date format picture ends before converting entire input string";
    case 1840: return "input value not long enough for date format";
    case 1841: return "(full) year must be between -4713 and +9999, and not be 0";
    case 1843: return "not a valid month";
    case 1847: return "day of month must be between 1 and last day of month";
    case 1850: return "hour must be between 0 and 23";
    case 1851: return "minutes must be between 0 and 59";
    case 1852: return "seconds must be between 0 and 59";
    case 1858: return "a non-numeric character was found where a numeric was expected";
    case 1861: return "literal does not match format string";
    case 2019: return "connection description for remote database not found";
    case 2290: return "check constraint (%s) violated";
    case 2291: return "integrity constraint (%s) violated - parent key not found";
    case 3114: return "not connected to ORACLE";
    case 12154: return "TNS:could not resolve the connect identifier specified";
    case 14501: return "object is not partitioned";
    case 1438: return "value larger than specified precision allowed for this column";
    case 12899: return "value too large for column %s";
    case 24309: return "already connected to a server";
    case 1792: return "maximum number of columns in a table or view is 1000";
    case 1455: return "converting column overflows integer datatype";
    case 24315: return "illegal attribute type";
    case 24333: return "zero iteration count";
    case 24337: return "statement handle not prepared";
    case 24338: return "statement handle not executed";
    case 24345: return "A Truncation or null fetch error occurred";
    case 24373: return "invalid length specified for statement";
    case 24374: return "define not done before fetch or execute and fetch";
    case 24381: return "error(s) in array DML";
    case 24391: return "invalid fetch operation";
    case 24334: return "no descriptor for this position";
    case 24347: return "Warning of a NULL column in an aggregate function";
    default: return "%s";
    }
}

// Text of SQLite's message after `prefix`, or empty.
std::string after(const char* message, const char* prefix)
{
    const char* p = std::strstr(message, prefix);
    return p ? std::string(p + std::strlen(prefix)) : std::string();
}

} // namespace

OraError oraError(int code, const std::string& detail)
{
    const char* pattern = standardText(code);
    std::string message;
    const char* mark = std::strstr(pattern, "%s");
    if (mark) {
        message.assign(pattern, mark - pattern);
        message += detail;
        message += mark + 2;
    } else {
        message = pattern;
        if (!detail.empty())
            message += ": " + detail;
    }
    char head[16];
    std::snprintf(head, sizeof head, "ORA-%05d: ", code);
    return OraError{code, head + message};
}

bool parseOraText(const std::string& message, OraError& out)
{
    int code = 0;
    if (message.size() < 11 || message.compare(0, 4, "ORA-") != 0 || message[9] != ':')
        return false;
    for (int i = 4; i < 9; ++i) {
        if (message[i] < '0' || message[i] > '9')
            return false;
        code = code * 10 + (message[i] - '0');
    }
    out.code = code;
    out.text = message;
    return true;
}

OraError fromSqlite(sqlite3* db, int rc, const std::string* sql)
{
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    OraError ora;
    if (parseOraText(message, ora))
        return ora;
    int extended = db ? sqlite3_extended_errcode(db) : rc;
    switch (extended) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return oraError(1, after(message, "failed: "));
    case SQLITE_CONSTRAINT_NOTNULL:
        return oraError(1400, after(message, "failed: "));
    case SQLITE_CONSTRAINT_CHECK:
        return oraError(2290, after(message, "failed: "));
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return oraError(2291, "FOREIGN KEY");
    default:
        break;
    }
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return oraError(54);
    default:
        break;
    }
    if (std::strstr(message, "no such table"))
        return oraError(942);
    const auto shown = [sql](const std::string& name) {
        return sql ? shownName(*sql, name) : "\"" + name + "\"";
    };
    if (std::strstr(message, "no such column"))
        return oraError(904, shown(after(message, "no such column: ")));
    if (std::strstr(message, "has no column named "))
        return oraError(904, shown(after(message, "has no column named ")));
    // SQLite's own limit (2,000) is above Oracle's.
    if (std::strstr(message, "too many columns"))
        return oraError(1792);
    if (std::strstr(message, "already exists"))
        return oraError(955);
    if (std::strstr(message, "syntax error") || std::strstr(message, "incomplete input")
        || std::strstr(message, "unrecognized token"))
        return oraError(900, message);
    return oraError(600, message);
}

} // namespace ocistandin
