#include "binary_statement.h"

#include "column_plan.h"
#include "postgres/libpq_extras.h"
#include "statement_end.h"

#include "common/column_names.h"

#include <vector>

namespace {

// Reads the results of what was sent to their end; true when none failed.
// The last description that came is kept in *described when given.
bool answered(PGconn* conn, PgResult* described)
{
    bool ok = true;
    for (;;) {
        PgResult r(pq.PQgetResult(conn));
        if (!r)
            return ok;
        if (r.status() != libpq::PGRES_COMMAND_OK)
            ok = false;
        else if (described)
            *described = std::move(r);
    }
}

bool prepared(PGconn* conn, const QByteArray& sql)
{
    const pgextras::Entries& calls = pgextras::entries();
    return calls.sendPrepare(conn, "", sql.constData(), 0, nullptr) && answered(conn, nullptr);
}

bool described(PGconn* conn, PgResult* description)
{
    const pgextras::Entries& calls = pgextras::entries();
    return calls.sendDescribePrepared(conn, "") && answered(conn, description) && *description;
}

QByteArray column(int i)
{
    return QByteArrayLiteral("dravik_result.c") + QByteArray::number(i + 1);
}

} // namespace

QByteArray textColumnsStatement(const QByteArray& sql, const PGresult* description, const char* asText)
{
    // A statement's closing semicolons would end the wrapping one too, and
    // a closing comment could comment out what follows it.
    const int end = statementEnd(sql);
    const int n = pq.PQnfields(description);
    QByteArray out = QByteArrayLiteral("WITH dravik_result(");
    for (int i = 0; i < n; ++i) {
        if (i)
            out += ", ";
        out += 'c' + QByteArray::number(i + 1);
    }
    out += ") AS (\n";
    out += sql.left(end);
    out += "\n) SELECT ";
    for (int i = 0; i < n; ++i) {
        if (i)
            out += ", ";
        const QByteArray c = column(i);
        // concat writes a value with its type's output function; num_nulls
        // tells a NULL from a row value whose fields are all NULL. Both, and
        // the operator, named with their schema: a function of the same name
        // on the search path must not stand in for them.
        if (asText[i])
            out += "CASE WHEN pg_catalog.num_nulls(" + c + ") OPERATOR(pg_catalog.=) 0 THEN pg_catalog.concat(" + c +
                   ") END";
        else
            out += c;
        out += " AS " + quoteIdentifier(QString::fromUtf8(pq.PQfname(description, i))).toUtf8();
    }
    out += " FROM dravik_result";
    return out;
}

QByteArray BinaryStatement::copyStatement() const
{
    return QByteArrayLiteral("COPY (") + text + QByteArrayLiteral("\n) TO STDOUT (FORMAT binary)");
}

bool prepareForBinary(PGconn* conn, const QByteArray& sql, BinaryStatement* statement)
{
    statement->described.reset();
    statement->textColumns = 0;
    statement->copy = false;
    statement->text = sql;
    if (!prepared(conn, sql) || !described(conn, &statement->described))
        return false;
    const PGresult* d = statement->described.get();
    const int n = pq.PQnfields(d);
    std::vector<char> asText(size_t(n), 0);
    int count = 0;
    for (int i = 0; i < n; ++i) {
        if (needsServerText(pq.PQftype(d, i))) {
            asText[size_t(i)] = 1;
            ++count;
        }
    }
    if (count == 0)
        return true;
    const QByteArray wrapped = textColumnsStatement(sql, d, asText.data());
    PgResult wrappedDescription;
    if (prepared(conn, wrapped) && described(conn, &wrappedDescription)
        && pq.PQnfields(wrappedDescription.get()) == n) {
        statement->described = std::move(wrappedDescription);
        statement->textColumns = count;
        statement->text = wrapped;
        return true;
    }
    // Not a statement that can be wrapped: it runs as written, and the plan
    // reports the columns it cannot decode.
    return prepared(conn, sql) && described(conn, &statement->described);
}

bool chooseCopy(PGconn* conn, const QByteArray& sql, BinaryStatement* statement)
{
    const PGresult* d = statement->described.get();
    const int n = pq.PQnfields(d);
    if (n == 0)
        return true;
    // Only rows of types the reader decodes: the others keep the rules of
    // a result.
    DecodeFlags binary;
    binary.binary = true;
    for (int i = 0; i < n; ++i) {
        if (!planColumn(pq.PQftype(d, i), binary).recognised)
            return true;
    }
    if (statement->textColumns) {
        // Wrapped already: a query, which COPY takes.
        statement->copy = true;
        return true;
    }
    // Wrapped, the statement is known to be a query before anything runs.
    const std::vector<char> asText(size_t(n), 0);
    const QByteArray wrapped = textColumnsStatement(sql, d, asText.data());
    PgResult wrappedDescription;
    if (prepared(conn, wrapped) && described(conn, &wrappedDescription)
        && pq.PQnfields(wrappedDescription.get()) == n) {
        statement->described = std::move(wrappedDescription);
        statement->text = wrapped;
        statement->copy = true;
        return true;
    }
    return prepared(conn, sql) && described(conn, &statement->described);
}
