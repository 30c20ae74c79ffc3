// The output format a reader's statement names at its end, and the request
// that gets the column types with the names.
#pragma once

#include <QString>

// Where the statement's closing "FORMAT name" names the format (past
// strings, quoted names and comments): start and length of the name, or
// start -1 when it names none.
struct NamedFormat {
    int start = -1;
    int length = 0;
};
NamedFormat namedFormat(const QString& sql);

// The statement as sent: TabSeparated with names becomes TabSeparated with
// names and types, which differs by the line of types after the names.
QString withColumnTypes(const QString& sql);

// Whether the response to the statement as sent (with the default format
// of the request when it names none) has the line of types.
bool responseHasTypes(const QString& sentSql);

// Whether the statement itself names TabSeparated with names and types: the
// user asked for the line of types, which is then passed on as a row.
bool namesTypesFormat(const QString& sql);

