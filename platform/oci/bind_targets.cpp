// Finding the columns the values of simple INSERT and UPDATE statements
// write to, and wrapping the values that are not a bind of their own.
#include "bind_targets.h"

#include "column_describe.h"
#include "sql_tokens.h"
#include "sqlite_statement.h"
#include "stored_values.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdlib>
#include <vector>

namespace ocistandin {

namespace {

// A table or column name at i (bare, quoted, or schema.name) as written,
// with its schema when one is given; moves i past it.
bool name(const std::vector<Token>& t, size_t& i, std::string& out, std::string* schema = nullptr)
{
    if (i >= t.size() || (t[i].kind != Token::Word && t[i].kind != Token::Quoted))
        return false;
    out = t[i++].raw;
    while (isSymbol(t, i, '.') && i + 1 < t.size() && (t[i + 1].kind == Token::Word || t[i + 1].kind == Token::Quoted)) {
        if (schema)
            *schema = out;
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

std::string quoted(const std::string& name)
{
    std::string out = "\"";
    for (char c : name)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::vector<TableColumn> tableColumns(sqlite3* db, const std::string& schema, const std::string& table)
{
    std::vector<TableColumn> out;
    SqliteStatement st;
    const std::string sql = "PRAGMA " + (schema.empty() ? std::string() : quoted(schema) + ".") + "table_info("
        + quoted(table) + ")";
    if (st.prepare(db, sql.c_str()) == SQLITE_OK && st)
        while (sqlite3_step(st.get()) == SQLITE_ROW) {
            const unsigned char* n = sqlite3_column_text(st.get(), 1);
            const unsigned char* d = sqlite3_column_text(st.get(), 2);
            out.push_back({n ? reinterpret_cast<const char*>(n) : "", d ? reinterpret_cast<const char*>(d) : ""});
        }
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
    std::string declared;
    for (char ch : column.declared)
        declared += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const size_t open = declared.find('(');
    const bool sized = open != std::string::npos;
    // NCHAR and NVARCHAR2 count characters, as does VARCHAR2(n CHAR).
    const bool characters = (!declared.empty() && declared[0] == 'N')
        || (sized && declared.find(" CHAR", open) != std::string::npos);
    // CHAR without a size is CHAR(1).
    if ((sized || c.type == SQLT_AFC) && (c.type == SQLT_CHR || c.type == SQLT_AFC)) {
        if (characters)
            t.maxChars = c.size / 4;
        else
            t.maxBytes = c.size;
    } else if (sized && c.type == SQLT_BIN) {
        t.maxBytes = c.size;
    }
    return t;
}

// A value written to `target`: a bind position of its own, else an
// expression to wrap.
struct Wrap
{
    size_t begin, end; // characters of the expression in the statement
    BindTarget target;
};

// Whether the value is one call of `function`: TO_DATE(...) gives a DATE and
// TO_TIMESTAMP(...) a TIMESTAMP in their stored form already.
bool isCallOf(const std::vector<Token>& t, std::pair<size_t, size_t> range, const char* function)
{
    if (!isWord(t, range.first, function) || !isSymbol(t, range.first + 1, '('))
        return false;
    int depth = 0;
    for (size_t i = range.first + 1; i < range.second; ++i) {
        if (isSymbol(t, i, '('))
            ++depth;
        else if (isSymbol(t, i, ')') && --depth == 0)
            return i + 1 == range.second;
    }
    return false;
}

void mapValue(const std::vector<Token>& t, std::pair<size_t, size_t> range, const BindTarget& target,
              WriteTargets& out, std::vector<Wrap>& wraps)
{
    if (range.second <= range.first)
        return;
    if (range.second == range.first + 1 && t[range.first].kind == Token::Placeholder) {
        out.binds[static_cast<ub4>(std::strtoul(t[range.first].text.c_str(), nullptr, 10))] = target;
        return;
    }
    // Nothing to convert or check, and no call per row.
    if ((target.type == SQLT_DAT && isCallOf(t, range, "TO_DATE"))
        || (target.type == SQLT_TIMESTAMP && isCallOf(t, range, "TO_TIMESTAMP")))
        return;
    wraps.push_back({t[range.first].begin, t[range.second - 1].end, target});
}

const TableColumn* column(const std::vector<TableColumn>& all, const std::string& name)
{
    const TableColumn* found = nullptr;
    for (const TableColumn& c : all)
        if (sameName(c.name, name))
            found = &c;
    return found;
}

// INSERT INTO t [(c, ...)] query: the query's rows are named by position
// and each value wrapped,
//   WITH ora_rows(v1, ...) AS (query) INSERT INTO t [(c, ...)]
//   SELECT ORA_STORE(v1, ...), ... FROM ora_rows
void wrapQuery(const std::string& sql, const std::vector<Token>& t, size_t query, const std::string& table,
               const std::vector<const TableColumn*>& columns, WriteTargets& out)
{
    size_t last = t.size();
    while (last > query && isSymbol(t, last - 1, ';'))
        --last;
    if (last <= query || columns.empty())
        return;
    std::string names, values;
    for (size_t c = 0; c < columns.size(); ++c) {
        const std::string v = "ora_v" + std::to_string(c + 1);
        names += (c ? "," : "") + v;
        values += c ? "," : "";
        values += columns[c] ? storeCall(v, targetOf(table, *columns[c])) : v;
    }
    out.wrapped = "WITH ora_rows(" + names + ") AS (" + sql.substr(t[query].begin, t[last - 1].end - t[query].begin)
        + ") " + sql.substr(0, t[query].begin) + "SELECT " + values + " FROM ora_rows";
}

void findInsert(sqlite3* db, const std::string& sql, const std::vector<Token>& t, WriteTargets& out,
                std::vector<Wrap>& wraps)
{
    size_t i = 2;
    std::string schema, table;
    if (!name(t, i, table, &schema))
        return;
    const std::vector<TableColumn> all = tableColumns(db, schema, table);
    std::vector<const TableColumn*> columns;
    if (isSymbol(t, i, '(')) {
        ++i;
        for (auto range : expressions(t, i, false)) {
            size_t k = range.first;
            std::string written;
            if (!name(t, k, written) || k != range.second)
                return;
            columns.push_back(column(all, written));
        }
        ++i;
    } else {
        for (const TableColumn& c : all)
            columns.push_back(&c);
    }
    if (isWord(t, i, "SELECT") || isWord(t, i, "WITH")
        || (isSymbol(t, i, '(') && (isWord(t, i + 1, "SELECT") || isWord(t, i + 1, "WITH")))) {
        wrapQuery(sql, t, i, table, columns, out);
        return;
    }
    if (!isWord(t, i, "VALUES"))
        return;
    ++i;
    // One row of values, or several separated by commas.
    while (isSymbol(t, i, '(')) {
        ++i;
        auto values = expressions(t, i, false);
        for (size_t v = 0; v < values.size() && v < columns.size(); ++v)
            if (columns[v])
                mapValue(t, values[v], targetOf(table, *columns[v]), out, wraps);
        if (!isSymbol(t, i, ')') || !isSymbol(t, i + 1, ','))
            return;
        i += 2;
    }
}

void findUpdate(sqlite3* db, const std::vector<Token>& t, WriteTargets& out, std::vector<Wrap>& wraps)
{
    size_t i = 1;
    std::string schema, table;
    if (!name(t, i, table, &schema) || !isWord(t, i, "SET"))
        return;
    ++i;
    const std::vector<TableColumn> all = tableColumns(db, schema, table);
    for (auto range : expressions(t, i, true)) {
        size_t k = range.first;
        std::string written;
        if (!name(t, k, written) || !isSymbol(t, k, '='))
            continue;
        if (const TableColumn* c = column(all, written))
            mapValue(t, {k + 1, range.second}, targetOf(table, *c), out, wraps);
    }
}

} // namespace

WriteTargets findWriteTargets(sqlite3* db, const std::string& sql)
{
    WriteTargets out;
    std::vector<Wrap> wraps;
    const std::vector<Token> t = tokenize(sql);
    if (isWord(t, 0, "INSERT") && isWord(t, 1, "INTO"))
        findInsert(db, sql, t, out, wraps);
    else if (isWord(t, 0, "UPDATE"))
        findUpdate(db, t, out, wraps);
    if (wraps.empty())
        return out;
    size_t at = 0;
    for (const Wrap& w : wraps) {
        out.wrapped.append(sql, at, w.begin - at);
        out.wrapped += storeCall(sql.substr(w.begin, w.end - w.begin), w.target);
        at = w.end;
    }
    out.wrapped.append(sql, at, std::string::npos);
    return out;
}

} // namespace ocistandin
