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

// A reader's statement as it is sent, and what the answer holds between the
// column names and the rows, decided once from the statement's closing FORMAT.
struct SentStatement {
    // TabSeparated with names becomes TabSeparated with names and types,
    // which differs by the line of types after the names.
    QString sql;
    // The answer has the line of types: no format named (the request's
    // default has it), or one with names and types.
    bool typesLine = true;
    // The statement itself names TabSeparated with names and types: the user
    // asked for the line of types, which is then passed on as a row.
    bool typesAsRow = false;
};
SentStatement sentStatement(const QString& sql);
