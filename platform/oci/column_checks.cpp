// Temporary triggers that refuse values Oracle would refuse for the declared
// column types, raising the ORA errors through one SQL function.
#include "column_checks.h"

#include "column_describe.h"
#include "date_text.h"
#include "ora_errors.h"

#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

namespace ocistandin {

namespace {

// check_failed(code, column, actual, maximum) raises the ORA error.
void checkFailed(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    int code = sqlite3_value_int(argv[0]);
    const char* column = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    std::string text;
    if (code == 12899)
        text = oraError(12899, std::string(column ? column : "") + " (actual: "
                                   + std::to_string(sqlite3_value_int64(argv[2])) + ", maximum: "
                                   + std::to_string(sqlite3_value_int64(argv[3])) + ")").text;
    else if (code == 932)
        text = oraError(932, "expected DATE got NUMBER").text;
    else
        text = oraError(code).text;
    sqlite3_result_error(ctx, text.c_str(), -1);
}

// valid_date(text): 1 when text is a stored DATE or TIMESTAMP.
void validDate(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    DateTime d;
    sqlite3_result_int(ctx, text && parseIsoDate(text, static_cast<size_t>(sqlite3_value_bytes(argv[0])), d));
}

// hextoraw(text): the bytes of hexadecimal text (an odd count of digits gets a leading 0).
void hexToRaw(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    size_t n = static_cast<size_t>(sqlite3_value_bytes(argv[0]));
    std::string hex = (n % 2 ? "0" : "") + std::string(text, n);
    std::string bytes;
    auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) {
            sqlite3_result_error(ctx, oraError(1465).text.c_str(), -1);
            return;
        }
        bytes += static_cast<char>(hi * 16 + lo);
    }
    sqlite3_result_blob(ctx, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

std::string identifier(const std::string& name)
{
    std::string q = "\"";
    for (char c : name)
        q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

std::string literal(const std::string& text)
{
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("''") : std::string(1, c);
    return q + "'";
}

std::string column(sqlite3_stmt* st, int i)
{
    const unsigned char* v = sqlite3_column_text(st, i);
    return v ? reinterpret_cast<const char*>(v) : "";
}

struct ColumnChecks
{
    std::string before; // statements of the BEFORE trigger
    std::string after;  // statements of the AFTER trigger (conversions)
};

// The checks of one column of a new or updated row.
ColumnChecks checksOf(const std::string& table, const std::string& name, const std::string& declared)
{
    ColumnChecks out;
    if (declared.empty())
        return out;
    ColumnInfo c = describeDeclared(declared.c_str(), 0);
    const std::string value = "NEW." + identifier(name);
    const std::string label = literal(identifier(table) + "." + identifier(name));
    const bool national = declared[0] == 'N' || declared[0] == 'n';
    const bool sized = declared.find('(') != std::string::npos;
    auto raise = [&](int code, const std::string& actual, long maximum, const std::string& when) {
        out.before += "SELECT oci_check_failed(" + std::to_string(code) + ", " + label + ", " + actual + ", "
            + std::to_string(maximum) + ") WHERE " + when + ";";
    };
    switch (c.type) {
    case SQLT_CHR:
    case SQLT_AFC:
        if (sized) {
            std::string length = national ? "length(" + value + ")" : "length(CAST(" + value + " AS BLOB))";
            long maximum = national ? c.size / 4 : c.size;
            raise(12899, length, maximum, length + " > " + std::to_string(maximum));
        }
        break;
    case SQLT_BIN: {
        // Text into RAW is hexadecimal, as Oracle converts it; it is stored as bytes.
        raise(1465, "0", 0, "typeof(" + value + ") = 'text' AND " + value + " GLOB '*[^0-9A-Fa-f]*'");
        std::string length = "(CASE typeof(" + value + ") WHEN 'text' THEN (length(" + value
            + ") + 1) / 2 ELSE length(CAST(" + value + " AS BLOB)) END)";
        if (sized)
            raise(12899, length, c.size, length + " > " + std::to_string(c.size));
        out.after += "UPDATE " + identifier(table) + " SET " + identifier(name) + " = oci_hextoraw("
            + identifier(name) + ") WHERE rowid = NEW.rowid AND typeof(" + identifier(name) + ") = 'text';";
        break;
    }
    case SQLT_NUM:
    case SQLT_IBDOUBLE:
    case SQLT_IBFLOAT:
        // What the column's affinity left as text is no number.
        raise(1722, "0", 0, "typeof(" + value + ") IN ('text', 'blob')");
        if (c.type == SQLT_NUM && c.precision > 0 && c.scale != -127 && c.precision - c.scale < 300)
            raise(1438, "0", 0, "typeof(" + value + ") IN ('integer', 'real') AND abs(" + value + ") >= 1e"
                      + std::to_string(c.precision - c.scale));
        break;
    case SQLT_DAT:
    case SQLT_TIMESTAMP:
    case SQLT_TIMESTAMP_TZ:
    case SQLT_TIMESTAMP_LTZ:
        raise(932, "0", 0, "typeof(" + value + ") IN ('integer', 'real', 'blob')");
        raise(1861, "0", 0, "typeof(" + value + ") = 'text' AND oci_valid_date(" + value + ") = 0");
        break;
    default:
        break;
    }
    return out;
}

} // namespace

void installColumnChecks(sqlite3* db)
{
    sqlite3_create_function_v2(db, "oci_check_failed", 4, SQLITE_UTF8, nullptr, checkFailed, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "oci_valid_date", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, validDate,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "oci_hextoraw", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, hexToRaw, nullptr,
                               nullptr, nullptr);
    // Drop the old checks, then make one insert and one update trigger per table.
    std::vector<std::string> old, tables;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_temp_master WHERE type = 'trigger' AND name LIKE 'oci_check_%'",
                           -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            old.push_back(column(st, 0));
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
        ColumnChecks checks;
        bool withoutRowid = false;
        if (sqlite3_prepare_v2(db, ("PRAGMA main.table_info(" + identifier(table) + ")").c_str(), -1, &st, nullptr)
            == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) {
                ColumnChecks one = checksOf(table, column(st, 1), column(st, 2));
                checks.before += one.before;
                checks.after += one.after;
            }
        sqlite3_finalize(st);
        if (sqlite3_prepare_v2(db, "SELECT sql FROM main.sqlite_master WHERE type = 'table' AND name = ?1", -1, &st,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) {
                std::string sql = column(st, 0);
                for (char& ch : sql)
                    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                withoutRowid = sql.find("WITHOUT ROWID") != std::string::npos;
            }
        }
        sqlite3_finalize(st);
        if (withoutRowid)
            checks.after.clear();
        ++number;
        for (const char* event : {"INSERT", "UPDATE"}) {
            const std::string suffix = std::string(event) + "_" + std::to_string(number);
            if (!checks.before.empty())
                sqlite3_exec(db, ("CREATE TEMP TRIGGER " + identifier("oci_check_before_" + suffix) + " BEFORE " + event
                                  + " ON main." + identifier(table) + " BEGIN " + checks.before + " END").c_str(),
                             nullptr, nullptr, nullptr);
            if (!checks.after.empty())
                sqlite3_exec(db, ("CREATE TEMP TRIGGER " + identifier("oci_check_after_" + suffix) + " AFTER " + event
                                  + " ON main." + identifier(table) + " BEGIN " + checks.after + " END").c_str(),
                             nullptr, nullptr, nullptr);
        }
    }
}

} // namespace ocistandin
