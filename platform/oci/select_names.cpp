// Naming select-list columns as Oracle does, from the statement's text and
// what SQLite knows of each column's origin.
#include "select_names.h"

#include "oracle_names.h"
#include "sql_tokens.h"
#include "sqlite_statement.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace ocistandin {

namespace {

// One select-list item: tokens [first, last).
struct Item
{
    size_t first, last;
};

bool isAnyWord(const Token& t, const char* const* words)
{
    if (t.kind != Token::Word)
        return false;
    for (; *words; ++words)
        if (t.text == *words)
            return true;
    return false;
}

const char* const kListEnds[] = {"FROM",  "WHERE", "GROUP", "HAVING", "ORDER",  "UNION", "INTERSECT",
                                 "EXCEPT", "MINUS", "INTO",  "LIMIT",  "WINDOW", "FETCH", nullptr};

// The items of the outermost SELECT's list; false when sql has none.
bool selectItems(const std::vector<Token>& t, std::vector<Item>& items)
{
    size_t i = 0;
    int depth = 0;
    for (; i < t.size(); ++i) {
        if (isSymbol(t, i, '('))
            ++depth;
        else if (isSymbol(t, i, ')'))
            --depth;
        else if (depth == 0 && isWord(t, i, "SELECT"))
            break;
    }
    if (i == t.size())
        return false;
    ++i;
    if (isWord(t, i, "DISTINCT") || isWord(t, i, "ALL") || isWord(t, i, "UNIQUE"))
        ++i;
    size_t start = i;
    for (depth = 0;; ++i) {
        bool end = i == t.size() || isSymbol(t, i, ';');
        if (!end && depth == 0 && (isSymbol(t, i, ')') || isAnyWord(t[i], kListEnds)))
            end = true;
        if (end || (depth == 0 && isSymbol(t, i, ','))) {
            if (i == start)
                return false;
            items.push_back({start, i});
            if (end)
                return true;
            start = i + 1;
        } else if (isSymbol(t, i, '(')) {
            ++depth;
        } else if (isSymbol(t, i, ')')) {
            --depth;
        }
    }
}

bool isName(const Token& t) { return t.kind == Token::Word || t.kind == Token::Quoted; }

bool isStar(const std::vector<Token>& t, const Item& item)
{
    return isSymbol(t, item.last - 1, '*') && (item.last - item.first == 1 || isSymbol(t, item.last - 2, '.'));
}

// A written name, maybe qualified: name, t.name, "s"."t"."name".
bool isPlainName(const std::vector<Token>& t, const Item& item)
{
    for (size_t i = item.first; i < item.last; ++i)
        if ((i - item.first) % 2 == 0 ? !isName(t[i]) : !isSymbol(t, i, '.'))
            return false;
    return (item.last - item.first) % 2 == 1;
}

// Words after which a name continues the expression rather than naming it.
const char* const kOperatorWords[] = {"AND", "OR",   "NOT",     "IS",       "LIKE", "IN",   "BETWEEN", "ELSE",
                                      "THEN", "WHEN", "CASE",    "ESCAPE",   "COLLATE", "DISTINCT", "GLOB",
                                      "REGEXP", "MATCH", nullptr};
// Words that end an expression and are no alias.
const char* const kClosingWords[] = {"END", "NULL", "TRUE", "FALSE", nullptr};

// The alias token of an item, or null; sqliteName (the name SQLite gives the
// column) confirms it.
const Token* aliasOf(const std::vector<Token>& t, const Item& item, const char* sqliteName)
{
    if (item.last - item.first < 2 || !isName(t[item.last - 1]) || !sqliteName)
        return nullptr;
    const Token& alias = t[item.last - 1];
    const Token& before = t[item.last - 2];
    const bool afterAs = before.kind == Token::Word && before.text == "AS" && item.last - item.first >= 3;
    const bool bare = !afterAs && !(alias.kind == Token::Word && isAnyWord(alias, kClosingWords))
        && (((before.kind == Token::Word) && !isAnyWord(before, kOperatorWords)) || before.kind == Token::Quoted
            || before.kind == Token::Text || before.kind == Token::Placeholder || isSymbol(t, item.last - 2, ')'));
    if (!afterAs && !bare)
        return nullptr;
    const std::string& written = alias.kind == Token::Word ? alias.raw : alias.text;
    return written == sqliteName ? &alias : nullptr;
}

// Names of the created columns of the tables a query reads, read once per table.
class CreatedNames
{
public:
    explicit CreatedNames(sqlite3* database) : db(database) {}

    // The created name of SQLite's column i when it is a column of a table
    // named as SQLite names it; else empty.
    std::string of(sqlite3_stmt* st, int i)
    {
        const char* schema = sqlite3_column_database_name(st, i);
        const char* table = sqlite3_column_table_name(st, i);
        const char* origin = sqlite3_column_origin_name(st, i);
        const char* name = sqlite3_column_name(st, i);
        if (!schema || !table || !origin || !name || foldedName(origin) != foldedName(name))
            return std::string();
        const auto key = std::make_pair(std::string(schema), std::string(table));
        auto found = tables.find(key);
        if (found == tables.end())
            found = tables.emplace(key, createdColumns(db, key.first, key.second)).first;
        auto column = found->second.find(foldedName(origin));
        return column == found->second.end() ? std::string() : column->second;
    }

private:
    sqlite3* db;
    std::map<std::pair<std::string, std::string>, CreatedColumns> tables;
};

// Whether name is written in double quotes in sql or in a view sql names.
class QuotedNames
{
public:
    QuotedNames(sqlite3* database, const std::vector<Token>& tokens) : db(database), t(tokens) {}

    bool has(const std::string& name)
    {
        for (const Token& token : t)
            if (token.kind == Token::Quoted && token.text == name)
                return true;
        if (!viewsRead) {
            readViews();
            viewsRead = true;
        }
        return inViews.count(name) != 0;
    }

private:
    void readViews()
    {
        std::set<std::string> named;
        for (const Token& token : t)
            if (isName(token))
                named.insert(foldedName(token.text));
        SqliteStatement st;
        const char* query = "SELECT name, sql FROM sqlite_master WHERE type = 'view'"
                            " UNION ALL SELECT name, sql FROM sqlite_temp_master WHERE type = 'view'";
        if (st.prepare(db, query) == SQLITE_OK && st)
            while (sqlite3_step(st.get()) == SQLITE_ROW) {
                const unsigned char* name = sqlite3_column_text(st.get(), 0);
                const unsigned char* text = sqlite3_column_text(st.get(), 1);
                if (!name || !text || !named.count(foldedName(reinterpret_cast<const char*>(name))))
                    continue;
                for (const Token& token : tokenize(reinterpret_cast<const char*>(text)))
                    if (token.kind == Token::Quoted)
                        inViews.insert(token.text);
            }
    }

    sqlite3* db;
    const std::vector<Token>& t;
    bool viewsRead = false;
    std::set<std::string> inViews;
};

} // namespace

std::string expressionHeading(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            // A quoted name keeps its case and blanks.
            const size_t close = text.find('"', i + 1);
            const size_t end = close == std::string::npos ? text.size() : close + 1;
            out.append(text, i, end - i);
            i = end - 1;
        } else if (!std::isspace(static_cast<unsigned char>(c))) {
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

std::vector<std::string> selectListNames(sqlite3* db, sqlite3_stmt* st, const std::string& sql)
{
    const int n = sqlite3_column_count(st);
    if (n <= 0)
        return {};
    std::vector<std::string> names(static_cast<size_t>(n));
    std::vector<bool> named(static_cast<size_t>(n), false);
    const std::vector<Token> t = tokenize(sql);
    std::vector<Item> items;
    if (selectItems(t, items)) {
        // Items before the first star and after the last one stand for one
        // column each; those between stars cannot be placed.
        size_t stars = 0, firstStar = items.size(), lastStar = 0;
        for (size_t k = 0; k < items.size(); ++k)
            if (isStar(t, items[k])) {
                ++stars;
                firstStar = std::min(firstStar, k);
                lastStar = k;
            }
        const bool exact = stars == 0 && items.size() == static_cast<size_t>(n);
        const bool fits = stars > 0 && items.size() - stars <= static_cast<size_t>(n);
        for (size_t k = 0; (exact || fits) && k < items.size(); ++k) {
            int column;
            if (exact || k < firstStar)
                column = static_cast<int>(k);
            else if (k > lastStar)
                column = n - static_cast<int>(items.size() - k);
            else
                continue;
            const Item& item = items[k];
            if (const Token* alias = aliasOf(t, item, sqlite3_column_name(st, column)))
                names[column] = alias->text;
            else if (isPlainName(t, item))
                names[column] = t[item.last - 1].text;
            else
                names[column] = expressionHeading(
                    sql.substr(t[item.first].begin, t[item.last - 1].end - t[item.first].begin));
            named[column] = true;
        }
    }
    CreatedNames created(db);
    QuotedNames quoted(db, t);
    for (int i = 0; i < n; ++i) {
        if (named[i])
            continue;
        names[i] = created.of(st, i);
        if (!names[i].empty())
            continue;
        // A name written in quotes (a subquery's or a view's alias) stays as written.
        const std::string name = sqlite3_column_name(st, i) ? sqlite3_column_name(st, i) : "";
        names[i] = quoted.has(name) ? name : expressionHeading(name);
    }
    return names;
}

} // namespace ocistandin
