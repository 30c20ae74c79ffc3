// The statement of a run with binary results. Binary results come in each
// type's own send form, and the reader decodes only the forms it knows; a
// column of any other type is asked of the server in text instead. So the
// statement is prepared and described first, and where it has such a column
// a statement wrapping it is prepared in its place, which gives the same rows
// in the same order with those columns turned into the text the type's own
// output function writes (the text results' form). A statement that cannot
// be wrapped (one that is not a query, or whose own WITH changes data) keeps
// those columns, which the column plan reports as types it does not know.
// A query's rows are read through a binary COPY of it, the same values in the
// same order.
// Functions returning bool return true when they worked.
#pragma once

#include "postgres/libpq_api.h"
#include "postgres/libpq_result.h"

#include <QByteArray>

struct BinaryStatement {
    // The statement prepared (sql, or the one wrapping it) and its
    // description: its columns' names and types, as the rows will have them.
    QByteArray text;
    PgResult described;
    // The columns asked for in text (0 when the statement runs as written).
    int textColumns = 0;
    // The rows are read through copyStatement() instead.
    bool copy = false;
    // COPY (text) TO STDOUT in binary form.
    QByteArray copyStatement() const;
};

// Prepares sql as the connection's unnamed statement, for binary results;
// false when the server refused it (PQerrorMessage says why) or the
// connection failed. Needs pgextras::entries().hasPreparedCalls().
[[nodiscard]] bool prepareForBinary(PGconn* conn, const QByteArray& sql, BinaryStatement* statement);

// After prepareForBinary: where the statement is a query (it can be wrapped)
// with columns of types the reader decodes, makes statement one whose rows
// are read through a binary COPY (statement->copy): the server sends binary
// rows far faster that way when they are wide, and no slower when they are
// narrow (bench/postgres_reader_bench.sh). The unnamed statement is sql's
// again otherwise. False when the connection failed.
[[nodiscard]] bool chooseCopy(PGconn* conn, const QByteArray& sql, BinaryStatement* statement);

// The statement that gives the rows of sql with the columns asked for in
// text (asText, one flag per column of described) as the server's text.
QByteArray textColumnsStatement(const QByteArray& sql, const PGresult* described, const char* asText);
