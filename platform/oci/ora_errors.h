// Oracle error numbers and texts the stand-in raises, and the translation of
// SQLite failures into them.
// Functions returning bool return true when they worked.
#pragma once

#include <string>

struct sqlite3;

namespace ocistandin {

namespace ora {

// The Oracle errors the stand-in raises, by what they say; the value is the
// number of the ORA-nnnnn message (also used as a column return code).
enum Code : int {
    UniqueConstraint = 1,
    ResourceBusy = 54,
    InternalError = 600,
    InvalidSqlStatement = 900,
    InvalidIdentifier = 904,
    InvalidCharacter = 911,
    TooManyValues = 913,
    InconsistentDatatypes = 932,
    NotProperlyEnded = 933,
    TableNotFound = 942,
    NotEnoughValues = 947,
    NameInUse = 955,
    FetchOutOfSequence = 1002,
    NullPassword = 1005,
    NotInSelectList = 1007,
    NotAllVariablesBound = 1008,
    NotLoggedOn = 1012,
    InvalidLogin = 1017,
    IllegalVariable = 1036,
    CannotInsertNull = 1400,
    NumericOverflow = 1426,
    FetchedNull = 1405,
    FetchedTruncated = 1406,
    ValueBeyondPrecision = 1438,
    IntegerOverflow = 1455,
    UnreasonableConversion = 1460,
    InvalidHex = 1465,
    InvalidNumber = 1722,
    TooManyColumns = 1792,
    Hour24WithMeridian = 1818,
    DateFormatNotRecognized = 1821,
    DatePictureEndsEarly = 1830,
    DateInputTooShort = 1840,
    YearOutOfRange = 1841,
    InvalidMonth = 1843,
    InvalidDay = 1847,
    InvalidHour = 1850,
    InvalidMinute = 1851,
    InvalidSecond = 1852,
    NonNumericInDate = 1858,
    LiteralDoesNotMatchFormat = 1861,
    UnknownDatabaseLink = 2019,
    CheckConstraint = 2290,
    ParentKeyNotFound = 2291,
    NotConnected = 3114,
    UnresolvedConnectIdentifier = 12154,
    ValueTooLarge = 12899,
    NotPartitioned = 14501,
    AlreadyConnected = 24309,
    IllegalAttribute = 24315,
    ZeroIterations = 24333,
    NoDescriptor = 24334,
    NotPrepared = 24337,
    NotExecuted = 24338,
    TruncationOrNullFetch = 24345,
    NullInAggregate = 24347,
    InvalidStatementLength = 24373,
    DefineNotDone = 24374,
    ArrayDmlErrors = 24381,
    InvalidFetch = 24391,
};

} // namespace ora

struct OraError
{
    int code = 0;
    std::string text; // "ORA-nnnnn: message"
};

// "ORA-nnnnn: " + the standard message of code, with detail filled in where
// the message names an object or value.
OraError oraError(int code, const std::string& detail = std::string());

// The Oracle error that matches SQLite's last failure on db (rc is its result
// code); sql, when given, is the failed statement's text, which shows how the
// names in the message were written.
OraError fromSqlite(sqlite3* db, int rc, const std::string* sql = nullptr);

// An error raised inside our SQL functions carries its ORA text as the SQLite
// message; this recovers it (false for other messages).
bool parseOraText(const std::string& message, OraError& out);

} // namespace ocistandin
