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
    case ora::UniqueConstraint: return "unique constraint (%s) violated";
    case ora::ResourceBusy: return "resource busy and acquire with NOWAIT specified or timeout expired";
    case ora::InternalError: return "internal error code, arguments: [%s]";
    case ora::InvalidSqlStatement: return "invalid SQL statement";
    case ora::InvalidIdentifier: return "%s: invalid identifier";
    case ora::InvalidCharacter: return "invalid character";
    case ora::TooManyValues: return "too many values";
    case ora::InconsistentDatatypes: return "inconsistent datatypes";
    case ora::NotProperlyEnded: return "SQL command not properly ended";
    case ora::TableNotFound: return "table or view does not exist";
    case ora::NotEnoughValues: return "not enough values";
    case ora::NameInUse: return "name is already used by an existing object";
    case ora::FetchOutOfSequence: return "fetch out of sequence";
    case ora::NullPassword: return "null password given; logon denied";
    case ora::NotInSelectList: return "variable not in select list";
    case ora::NotAllVariablesBound: return "not all variables bound";
    case ora::NotLoggedOn: return "not logged on";
    case ora::InvalidLogin: return "invalid username/password; logon denied";
    case ora::IllegalVariable: return "illegal variable name/number";
    case ora::CannotInsertNull: return "cannot insert NULL into (%s)";
    case ora::NumericOverflow: return "numeric overflow";
    case ora::FetchedNull: return "fetched column value is NULL";
    case ora::FetchedTruncated: return "fetched column value was truncated";
    case ora::UnreasonableConversion: return "unimplemented or unreasonable conversion requested";
    case ora::InvalidHex: return "invalid hex number";
    case ora::InvalidNumber: return "invalid number";
    case ora::Hour24WithMeridian: return "'HH24' precludes use of meridian indicator";
    case ora::DateFormatNotRecognized: return "date format not recognized";
    case ora::DatePictureEndsEarly: return "date format picture ends before converting entire input string";
    case ora::DateInputTooShort: return "input value not long enough for date format";
    case ora::YearOutOfRange: return "(full) year must be between -4713 and +9999, and not be 0";
    case ora::InvalidMonth: return "not a valid month";
    case ora::InvalidDay: return "day of month must be between 1 and last day of month";
    case ora::InvalidHour: return "hour must be between 0 and 23";
    case ora::InvalidMinute: return "minutes must be between 0 and 59";
    case ora::InvalidSecond: return "seconds must be between 0 and 59";
    case ora::NonNumericInDate: return "a non-numeric character was found where a numeric was expected";
    case ora::LiteralDoesNotMatchFormat: return "literal does not match format string";
    case ora::UnknownDatabaseLink: return "connection description for remote database not found";
    case ora::CheckConstraint: return "check constraint (%s) violated";
    case ora::ParentKeyNotFound: return "integrity constraint (%s) violated - parent key not found";
    case ora::NotConnected: return "not connected to ORACLE";
    case ora::UnresolvedConnectIdentifier: return "TNS:could not resolve the connect identifier specified";
    case ora::NotPartitioned: return "object is not partitioned";
    case ora::ValueBeyondPrecision: return "value larger than specified precision allowed for this column";
    case ora::ValueTooLarge: return "value too large for column %s";
    case ora::AlreadyConnected: return "already connected to a server";
    case ora::TooManyColumns: return "maximum number of columns in a table or view is 1000";
    case ora::IntegerOverflow: return "converting column overflows integer datatype";
    case ora::IllegalAttribute: return "illegal attribute type";
    case ora::ZeroIterations: return "zero iteration count";
    case ora::NotPrepared: return "statement handle not prepared";
    case ora::NotExecuted: return "statement handle not executed";
    case ora::TruncationOrNullFetch: return "A Truncation or null fetch error occurred";
    case ora::InvalidStatementLength: return "invalid length specified for statement";
    case ora::DefineNotDone: return "define not done before fetch or execute and fetch";
    case ora::ArrayDmlErrors: return "error(s) in array DML";
    case ora::InvalidFetch: return "invalid fetch operation";
    case ora::NoDescriptor: return "no descriptor for this position";
    case ora::NullInAggregate: return "Warning of a NULL column in an aggregate function";
    default: return "%s";
    }
}

// Text of SQLite's message after `prefix`, or empty.
std::string after(const char* message, const char* prefix)
{
    // The search is not anchored, because SQLite may put a table name before the phrase, as in
    // "table t has no column named x". The first occurrence counts.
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
        // The detail replaces the first "%s" by plain concatenation, so percent signs inside it
        // are never read as a format. Code 1400 with "t.id" gives "cannot insert NULL into
        // (t.id)".
        message.assign(pattern, mark - pattern);
        message += detail;
        message += mark + 2;
    } else {
        message = pattern;
        if (!detail.empty())
            message += ": " + detail;
    }
    char head[16];
    // Padding to five digits keeps the prefix in the shape parseOraText expects: 942 gives
    // "ORA-00942: ", 11 characters plus the terminator, which fits in head.
    std::snprintf(head, sizeof head, "ORA-%05d: ", code);
    return OraError{code, head + message};
}

bool parseOraText(const std::string& message, OraError& out)
{
    int code = 0;
    // Eleven is the length of "ORA-", five digits and ": ". Testing the size first keeps the fixed
    // indexes below within the string.
    if (message.size() < 11 || message.compare(0, 4, "ORA-") != 0 || message[9] != ':')
        return false;
    for (int i = 4; i < 9; ++i) {
        if (message[i] < '0' || message[i] > '9')
            return false;
        code = code * 10 + (message[i] - '0');
    }
    // out is written only after the whole prefix has matched, so a false result leaves the
    // caller's value untouched.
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
        return oraError(ora::UniqueConstraint, after(message, "failed: "));
    case SQLITE_CONSTRAINT_NOTNULL:
        return oraError(ora::CannotInsertNull, after(message, "failed: "));
    case SQLITE_CONSTRAINT_CHECK:
        return oraError(ora::CheckConstraint, after(message, "failed: "));
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return oraError(ora::ParentKeyNotFound, "FOREIGN KEY");
    default:
        break;
    }
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return oraError(ora::ResourceBusy);
    default:
        break;
    }
    if (std::strstr(message, "no such table"))
        return oraError(ora::TableNotFound);
    const auto shown = [sql](const std::string& name) {
        return sql ? shownName(*sql, name) : "\"" + name + "\"";
    };
    if (std::strstr(message, "no such column"))
        return oraError(ora::InvalidIdentifier, shown(after(message, "no such column: ")));
    if (std::strstr(message, "has no column named "))
        return oraError(ora::InvalidIdentifier, shown(after(message, "has no column named ")));
    // An INSERT's values (or a query's columns) against its columns.
    int columns = 0, values = 0;
    const char* has = std::strstr(message, " columns but ") ? std::strstr(message, " has ") : nullptr;
    if (has && std::sscanf(has, " has %d columns but %d values", &columns, &values) == 2 && columns != values)
        return oraError(values < columns ? ora::NotEnoughValues : ora::TooManyValues);
    if (const char* p = std::strstr(message, " values for ")) {
        while (p > message && p[-1] >= '0' && p[-1] <= '9')
            --p;
        if (std::sscanf(p, "%d values for %d columns", &values, &columns) == 2 && columns != values)
            return oraError(values < columns ? ora::NotEnoughValues : ora::TooManyValues);
    }
    // SQLite's own limit (2,000) is above Oracle's.
    if (std::strstr(message, "too many columns"))
        return oraError(ora::TooManyColumns);
    if (std::strstr(message, "already exists"))
        return oraError(ora::NameInUse);
    if (std::strstr(message, "syntax error") || std::strstr(message, "incomplete input")
        || std::strstr(message, "unrecognized token"))
        return oraError(ora::InvalidSqlStatement, message);
    return oraError(ora::InternalError, message);
}

} // namespace ocistandin
