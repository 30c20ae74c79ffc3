// Finding the target columns of bind positions in simple INSERT and UPDATE
// statements, and the checks Oracle makes on the values written there.
#include "bind_targets.h"
#include "ora_errors.h"

#include "column_describe.h"
#include "date_text.h"
#include "number_text.h"
#include "sql_tokens.h"

#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ocistandin {

namespace {

// A table or column name at i (bare, quoted, or schema.name) as written;
// moves i past it.
bool name(const std::vector<Token>& t, size_t& i, std::string& out)
{
    if (i >= t.size() || (t[i].kind != Token::Word && t[i].kind != Token::Quoted))
        return false;
    out = t[i++].raw;
    while (isSymbol(t, i, '.') && i + 1 < t.size() && (t[i + 1].kind == Token::Word || t[i + 1].kind == Token::Quoted)) {
        out = t[i + 1].raw;
        i += 2;
    }
    return true;
}

// The expressions of a list up to the closing parenthesis (or, for SET, up to
// WHERE or the end), each as its token range.
std::vector<std::pair<size_t, size_t>> expressions(const std::vector<Token>& t, size_t& i, bool untilWhere)
{
    std::vector<std::pair<size_t, size_t>> out;
    size_t start = i;
    int depth = 0;
    for (; i < t.size(); ++i) {
        if (isSymbol(t, i, '('))
            ++depth;
        else if (isSymbol(t, i, ')')) {
            if (depth == 0 && !untilWhere)
                break;
            --depth;
        } else if (depth == 0 && isSymbol(t, i, ',')) {
            out.push_back({start, i});
            start = i + 1;
        } else if (depth == 0 && untilWhere && isWord(t, i, "WHERE")) {
            break;
        }
    }
    out.push_back({start, i});
    return out;
}

struct TableColumn
{
    std::string name, declared;
};

std::vector<TableColumn> tableColumns(sqlite3* db, const std::string& table)
{
    std::vector<TableColumn> out;
    sqlite3_stmt* st = nullptr;
    std::string quoted = "\"";
    for (char c : table)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    quoted += "\"";
    if (sqlite3_prepare_v2(db, ("PRAGMA table_info(" + quoted + ")").c_str(), -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* n = sqlite3_column_text(st, 1);
            const unsigned char* d = sqlite3_column_text(st, 2);
            out.push_back({n ? reinterpret_cast<const char*>(n) : "", d ? reinterpret_cast<const char*>(d) : ""});
        }
    sqlite3_finalize(st);
    return out;
}

bool sameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

BindTarget targetOf(const std::string& table, const TableColumn& column)
{
    BindTarget t;
    ColumnInfo c = describeDeclared(column.declared.c_str(), 0);
    t.type = c.type;
    t.precision = c.precision;
    t.scale = c.scale;
    t.label = "\"" + table + "\".\"" + column.name + "\"";
    const bool sized = column.declared.find('(') != std::string::npos;
    const bool national = !column.declared.empty() && (column.declared[0] == 'N' || column.declared[0] == 'n');
    if (sized && (c.type == SQLT_CHR || c.type == SQLT_AFC)) {
        if (national)
            t.maxChars = c.size / 4;
        else
            t.maxBytes = c.size;
    } else if (sized && c.type == SQLT_BIN) {
        t.maxBytes = c.size;
    }
    return t;
}

void mapValue(const std::vector<Token>& t, std::pair<size_t, size_t> range, const BindTarget& target,
              std::map<ub4, BindTarget>& out)
{
    // Only a value that is the placeholder itself; TO_DATE(:1, ...) checks its own input.
    if (range.second == range.first + 1 && t[range.first].kind == Token::Placeholder)
        out[static_cast<ub4>(std::strtoul(t[range.first].text.c_str(), nullptr, 10))] = target;
}

bool parseNumber(const std::string& text, double& out)
{
    return readNumber(text.data(), text.data() + text.size(), out);
}

// v rounded to `scale` decimals as a decimal NUMBER does it: on the shortest
// decimal form of v (1.005 gives 1.01), half away from zero.
double roundToScale(double v, int scale)
{
    char text[48];
    exponentText(v, 14, text, sizeof text);
    double back = 0;
    if (!readNumber(text, text + std::strlen(text), back) || back != v)
        exponentText(v, 16, text, sizeof text);
    const char* p = text;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    std::string digits;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.')
            digits += *p;
    const int exponent = std::atoi(p + 1); // |v| = d.ddd x 10^exponent
    int shift = exponent + 1;              // |v| = 0.dddd x 10^shift
    const int keep = shift + scale;        // digits before the rounding place
    if (keep >= static_cast<int>(digits.size()))
        return v;
    if (keep < 0)
        return 0.0;
    std::string kept = digits.substr(0, static_cast<size_t>(keep));
    if (digits[static_cast<size_t>(keep)] >= '5') {
        int i = keep - 1;
        while (i >= 0 && kept[static_cast<size_t>(i)] == '9')
            kept[static_cast<size_t>(i--)] = '0';
        if (i >= 0) {
            ++kept[static_cast<size_t>(i)];
        } else {
            kept.insert(kept.begin(), '1');
            ++shift;
        }
    }
    if (kept.empty())
        return 0.0;
    std::string out = std::string(negative ? "-0." : "0.") + kept + "e" + std::to_string(shift);
    double rounded = 0;
    return readNumber(out.data(), out.data() + out.size(), rounded) ? rounded : v;
}

} // namespace

std::map<ub4, BindTarget> findBindTargets(sqlite3* db, const std::string& sql)
{
    std::map<ub4, BindTarget> out;
    const std::vector<Token> t = tokenize(sql);
    size_t i = 0;
    std::string table;
    if (isWord(t, 0, "INSERT") && isWord(t, 1, "INTO")) {
        i = 2;
        if (!name(t, i, table))
            return out;
        std::vector<TableColumn> all = tableColumns(db, table);
        std::vector<const TableColumn*> columns;
        if (isSymbol(t, i, '(')) {
            ++i;
            for (auto range : expressions(t, i, false)) {
                size_t k = range.first;
                std::string column;
                if (!name(t, k, column) || k != range.second)
                    return out;
                const TableColumn* found = nullptr;
                for (const TableColumn& c : all)
                    if (sameName(c.name, column))
                        found = &c;
                columns.push_back(found);
            }
            ++i;
        } else {
            for (const TableColumn& c : all)
                columns.push_back(&c);
        }
        if (!isWord(t, i, "VALUES") || !isSymbol(t, i + 1, '('))
            return out;
        i += 2;
        auto values = expressions(t, i, false);
        for (size_t v = 0; v < values.size() && v < columns.size(); ++v)
            if (columns[v])
                mapValue(t, values[v], targetOf(table, *columns[v]), out);
    } else if (isWord(t, 0, "UPDATE")) {
        i = 1;
        if (!name(t, i, table) || !isWord(t, i, "SET"))
            return out;
        ++i;
        std::vector<TableColumn> all = tableColumns(db, table);
        for (auto range : expressions(t, i, true)) {
            size_t k = range.first;
            std::string column;
            if (!name(t, k, column) || !isSymbol(t, k, '='))
                continue;
            for (const TableColumn& c : all)
                if (sameName(c.name, column))
                    mapValue(t, {k + 1, range.second}, targetOf(table, c), out);
        }
    }
    return out;
}

int checkBoundText(const BindTarget& t, const std::string& text, std::string& detail, double& number, bool& asNumber)
{
    asNumber = false;
    switch (t.type) {
    case SQLT_CHR:
    case SQLT_AFC: {
        size_t actual = text.size(), maximum = t.maxBytes;
        if (t.maxChars) {
            actual = 0;
            for (unsigned char c : text)
                actual += (c & 0xC0) != 0x80;
            maximum = t.maxChars;
        }
        if (maximum && actual > maximum) {
            detail = t.label + " (actual: " + std::to_string(actual) + ", maximum: " + std::to_string(maximum) + ")";
            return ora::ValueTooLarge;
        }
        return 0;
    }
    case SQLT_NUM:
    case SQLT_IBDOUBLE:
    case SQLT_IBFLOAT: {
        double v = 0;
        if (!parseNumber(text, v))
            return ora::InvalidNumber;
        // Whole numbers keep their digits as text; others are rounded to the scale.
        asNumber = t.type == SQLT_NUM && t.scale != -127 && text.find_first_of(".eE") != std::string::npos;
        number = v;
        return checkBoundNumber(t, number);
    }
    case SQLT_DAT:
    case SQLT_TIMESTAMP:
    case SQLT_TIMESTAMP_TZ:
    case SQLT_TIMESTAMP_LTZ: {
        DateTime d;
        return parseIsoDate(text.data(), text.size(), d) ? 0 : ora::LiteralDoesNotMatchFormat;
    }
    default:
        return 0;
    }
}

int checkBoundNumber(const BindTarget& t, double& value)
{
    switch (t.type) {
    case SQLT_NUM:
        if (t.scale == -127 || !std::isfinite(value))
            return 0;
        // NUMBER(p,s) keeps s decimals.
        if (t.scale >= 0) {
            // Whole numbers have nothing to round.
            if (value != std::floor(value))
                value = roundToScale(value, t.scale);
        } else {
            double factor = std::pow(10.0, -t.scale);
            value = std::round(value / factor) * factor;
        }
        if (t.precision > 0 && std::fabs(value) >= std::pow(10.0, t.precision - t.scale))
            return ora::ValueBeyondPrecision;
        return 0;
    case SQLT_DAT:
    case SQLT_TIMESTAMP:
    case SQLT_TIMESTAMP_TZ:
    case SQLT_TIMESTAMP_LTZ:
        return ora::InconsistentDatatypes;
    default:
        return 0;
    }
}

int checkBoundBytes(const BindTarget& t, size_t bytes, std::string& detail)
{
    if (t.type == SQLT_BIN && t.maxBytes && bytes > t.maxBytes) {
        detail = t.label + " (actual: " + std::to_string(bytes) + ", maximum: " + std::to_string(t.maxBytes) + ")";
        return ora::ValueTooLarge;
    }
    return 0;
}

} // namespace ocistandin
