// Where a statement ends before the reader wraps it: closing semicolons,
// blanks and comments are left out, and what only looks like them inside
// strings, quoted names and dollar-quoted bodies is kept.
#include "postgres/reader/statement_end.h"

#include <gtest/gtest.h>

TEST(StatementEnd, AfterTheLastToken)
{
    const struct {
        const char* guards;
        const char* sql;
        const char* kept;
    } cases[] = {
        {"a plain statement", "SELECT 1", "SELECT 1"},
        {"closing semicolons and blanks", "SELECT 1 ;; \n\t", "SELECT 1"},
        {"a line comment after the semicolon", "SELECT 1; -- done", "SELECT 1"},
        {"a block comment after it", "SELECT 1 /* a /* nested */ one */ ;", "SELECT 1"},
        {"a comment inside is kept", "SELECT 1 -- one\n, 2", "SELECT 1 -- one\n, 2"},
        {"a comment ended by a carriage return", "SELECT 1 AS a -- note\rFROM t WHERE x > 1",
         "SELECT 1 AS a -- note\rFROM t WHERE x > 1"},
        {"a semicolon in a string", "SELECT ';' ", "SELECT ';'"},
        {"a doubled quote", "SELECT 'it''s;'; ", "SELECT 'it''s;'"},
        {"dashes in a string", "SELECT '--'", "SELECT '--'"},
        {"a backslash escape", "SELECT E'a\\';' ;", "SELECT E'a\\';'"},
        {"a backslash in a plain string", "SELECT 'a\\'; -- x", "SELECT 'a\\'"},
        {"a quoted name", "SELECT 1 AS \"x;--\" ;", "SELECT 1 AS \"x;--\""},
        {"a dollar-quoted body", "SELECT $$ ; -- $$; ", "SELECT $$ ; -- $$"},
        {"a tagged dollar quote", "SELECT $fn$ $$ ; $fn$ -- end", "SELECT $fn$ $$ ; $fn$"},
        {"a parameter is no quote", "SELECT $1 ;", "SELECT $1"},
        {"a dollar inside a name", "SELECT a$b$ FROM t; ", "SELECT a$b$ FROM t"},
        {"an unclosed string", "SELECT 'x; -- y", "SELECT 'x; -- y"},
        {"an unclosed comment", "SELECT 1 /* x", "SELECT 1 /* x"},
        {"nothing but a comment", "-- nothing", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guards);
        const QByteArray sql(c.sql);
        EXPECT_EQ(sql.left(statementEnd(sql)), QByteArray(c.kept));
    }
}
