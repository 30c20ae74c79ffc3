// Temporary triggers that refuse values Oracle would refuse for the declared
// column types, raising the ORA errors through one SQL function.
#include "column_checks.h"

#include "column_describe.h"
#include "ora_errors.h"

#include <sqlite3.h>

#include <cmath>
#include <string>
#include <vector>

namespace ocistandin {

namespace {

// check_failed(code, column, actual, maximum) raises the ORA error.
void checkFailed(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // Raising an error from the function makes the statement that fired the trigger fail. The
    // triggers call it only for rows that meet their WHERE condition, so a good row never gets
    // here.
    int code = sqlite3_value_int(argv[0]);
    const char* column = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    std::string text;
    // Only this error uses the column and the two lengths, giving a detail such as "T"."NAME"
    // (actual: 12, maximum: 10). For other codes the remaining arguments are ignored.
    if (code == 12899)
        text = oraError(12899, std::string(column ? column : "") + " (actual: "
                                   + std::to_string(sqlite3_value_int64(argv[2])) + ", maximum: "
                                   + std::to_string(sqlite3_value_int64(argv[3])) + ")").text;
    else
        text = oraError(code).text;
    // SQLite copies the message, so the local string may go out of scope afterwards.
    sqlite3_result_error(ctx, text.c_str(), -1);
}

std::string identifier(const std::string& name)
{
    // Doubling the inner quotes keeps any table or column name a single identifier: a"b becomes
    // "a""b".
    std::string q = "\"";
    for (char c : name)
        q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

std::string literal(const std::string& text)
{
    // The same doubling for string literals: it's becomes 'it''s'.
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("''") : std::string(1, c);
    return q + "'";
}

std::string column(sqlite3_stmt* st, int i)
{
    const unsigned char* v = sqlite3_column_text(st, i);
    // A NULL column becomes an empty string, since a std::string must not be built from a null
    // pointer.
    return v ? reinterpret_cast<const char*>(v) : "";
}

// The checks of one column on the row `row` (NEW), or empty.
std::string checksOf(const std::string& table, const std::string& name, const std::string& declared)
{
    // A column without a declared type has no limit to enforce. It would also make
    // describeDeclared fall back to the value type, which is unknown here.
    if (declared.empty())
        return std::string();
    ColumnInfo c = describeDeclared(declared.c_str(), 0);
    const std::string value = "NEW." + identifier(name);
    // The quoted identifiers are wrapped once more as a string literal, because the name is an
    // argument for the message, not a column reference.
    const std::string label = literal(identifier(table) + "." + identifier(name));
    const bool national = declared[0] == 'N' || declared[0] == 'n';
    std::string length;
    long maximum = 0;
    // Without parentheses the described size is only a default, such as 4000 for VARCHAR2, so no
    // length check is made.
    bool sized = declared.find('(') != std::string::npos;
    if ((c.type == SQLT_CHR || c.type == SQLT_AFC) && sized) {
        // On text, length() counts characters, while the cast to BLOB makes it count bytes.
        // National types are limited in characters, and dividing by 4 undoes the factor
        // describeDeclared applied: NVARCHAR2(10) has size 40 and maximum 10.
        length = national ? "length(" + value + ")" : "length(CAST(" + value + " AS BLOB))";
        maximum = national ? c.size / 4 : c.size;
    } else if (c.type == SQLT_BIN && sized) {
        length = "length(CAST(" + value + " AS BLOB))";
        maximum = c.size;
    }
    // For a NULL value the comparison yields NULL, so the row passes.
    if (!length.empty())
        return "SELECT oci_check_failed(12899, " + label + ", " + length + ", " + std::to_string(maximum) + ") WHERE "
            + length + " > " + std::to_string(maximum) + ";";
    // NUMBER(10,2) leaves 8 digits before the point, so the limit is 1e8: 99999999.99 passes and
    // 100000000 fails. Scale -127 has no such fixed limit, and the bound of 300 keeps the literal
    // within the range of a double.
    if (c.type == SQLT_NUM && c.precision > 0 && c.scale != -127 && c.precision - c.scale < 300) {
        std::string limit = "1e" + std::to_string(c.precision - c.scale);
        return "SELECT oci_check_failed(1438, " + label + ", 0, 0) WHERE typeof(" + value
            + ") IN ('integer', 'real') AND abs(" + value + ") >= " + limit + ";";
    }
    return std::string();
}

} // namespace

void installColumnChecks(sqlite3* db)
{
    // Registering the same name and argument count again replaces the earlier function, so this
    // can run repeatedly on one connection.
    sqlite3_create_function_v2(db, "oci_check_failed", 4, SQLITE_UTF8, nullptr, checkFailed, nullptr, nullptr,
                               nullptr);
    // Drop the old checks, then make one insert and one update trigger per table.
    std::vector<std::string> old, tables;
    // The names are collected first and the triggers dropped afterwards, so that the schema does
    // not change under the query that is reading it.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_temp_master WHERE type = 'trigger' AND name LIKE 'oci_check_%'",
                           -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            old.push_back(column(st, 0));
    // Finalizing is harmless after a failed prepare too, because st is then null.
    sqlite3_finalize(st);
    for (const std::string& t : old)
        sqlite3_exec(db, ("DROP TRIGGER IF EXISTS temp." + identifier(t)).c_str(), nullptr, nullptr, nullptr);
    if (sqlite3_prepare_v2(db, "SELECT name FROM main.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'",
                           -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            tables.push_back(column(st, 0));
    sqlite3_finalize(st);
    int number = 0;
    for (const std::string& table : tables) {
        std::string body;
        // Columns 1 and 2 of table_info are the column's name and its declared type.
        if (sqlite3_prepare_v2(db, ("PRAGMA main.table_info(" + identifier(table) + ")").c_str(), -1, &st, nullptr)
            == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                body += checksOf(table, column(st, 1), column(st, 2));
        sqlite3_finalize(st);
        // A table without limited columns gets no trigger; a trigger with an empty body would not
        // be valid SQL.
        if (body.empty())
            continue;
        // Triggers are named by a running number instead of the table name. The numbers may shift
        // between calls, which is why all old triggers are dropped first.
        ++number;
        for (const char* event : {"INSERT", "UPDATE"}) {
            // BEFORE refuses the row before it is written. The body holds one SELECT per limited
            // column in table order, so with several bad values the first column's error is
            // reported.
            std::string sql = "CREATE TEMP TRIGGER " + identifier("oci_check_" + std::string(event) + "_"
                                                                  + std::to_string(number))
                + " BEFORE " + event + " ON main." + identifier(table) + " BEGIN " + body + " END";
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        }
    }
}

} // namespace ocistandin
