// The statement of a run with binary results. Binary results come in each
// type's own send form, and the reader decodes only the forms it knows; a
// column of any other type is asked of the server in text instead. So the
// statement is prepared and described first, and where it has such a column
// a statement wrapping it is prepared in its place, which gives the same rows
// in the same order with those columns turned into the text the type's own
// output function writes (the text results' form). A statement that cannot
// be wrapped (one that is not a query, or whose own WITH changes data) keeps
// those columns, which the column plan reports as types it does not know.
// Functions returning bool return true when they worked.
#pragma once

#include "postgres/libpq_api.h"
#include "postgres/libpq_result.h"

#include <QByteArray>

struct BinaryStatement {
    // The description of the statement prepared: its columns' names and
    // types, as the rows will have them.
    PgResult described;
    // The columns asked for in text (0 when the statement runs as written).
    int textColumns = 0;
};

// Prepares sql as the connection's unnamed statement, for binary results;
// false when the server refused it (PQerrorMessage says why) or the
// connection failed. Needs pgprepared::entries() complete.
[[nodiscard]] bool prepareForBinary(PGconn* conn, const QByteArray& sql, BinaryStatement* statement);

// The statement that gives the rows of sql with the columns asked for in
// text (asText, one flag per column of described) as the server's text.
QByteArray textColumnsStatement(const QByteArray& sql, const PGresult* described, const char* asText);
