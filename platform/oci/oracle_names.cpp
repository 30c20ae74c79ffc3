// Checking a compiled statement's names against the names its tables and
// columns were created with, as Oracle resolves them.
#include "oracle_names.h"
#include "ora_errors.h"

#include "sql_tokens.h"
#include "sqlite_statement.h"

#include <map>
#include <vector>

namespace ocistandin {

// Finds names that SQLite accepts without regard to case but Oracle would reject. A TouchedTables
// object must be alive while SQLite compiles the statement, so that its authorizer callback can
// collect the tables used. checkOracleNames then reads the stored CREATE TABLE texts of those
// tables and compares each name token with the forms found there. Names meet through a case-folded
// key, and the Oracle form stored under it decides whether they really match. createdColumns and
// shownName use the same forms for column names and error messages.
std::string foldedName(const std::string& s)
{
    std::string out = s;
    // Only ASCII letters are folded, as in SQLite's own name comparison; other bytes, including
    // UTF-8 sequences, pass unchanged.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

namespace {

std::string folded(const std::string& s) { return foldedName(s); }

// The Oracle form of a name token: a quoted name as written, an unquoted one
// upper-cased.
bool oracleForm(const Token& t, std::string& out)
{
    if (t.kind != Token::Word && t.kind != Token::Quoted)
        return false;
    out = t.text;
    return true;
}

bool isConstraintStart(const Token& t)
{
    // Only unquoted words count, so a column created as "CHECK" in quotes is still read as a
    // column.
    return t.kind == Token::Word
        && (t.text == "CONSTRAINT" || t.text == "PRIMARY" || t.text == "UNIQUE" || t.text == "CHECK"
            || t.text == "FOREIGN");
}

// Oracle forms of the names one table was created with, keyed by their
// case-folded forms.
struct CreatedNames {
    // A multimap, because names from several tables are gathered together and may differ only in
    // case: ID from one table and "id" from another both live under the key id.
    std::multimap<std::string, std::string> tables;
    std::multimap<std::string, std::string> columns;
};

// Reads "CREATE [TEMP] TABLE [IF NOT EXISTS] [schema.]name (column ..., ...)".
void readCreateTable(const std::string& sql, CreatedNames& names)
{
    const std::vector<Token> t = tokenize(sql);
    size_t i = 0;
    while (i < t.size() && !isWord(t, i, "TABLE"))
        ++i;
    ++i;
    if (isWord(t, i, "IF") && isWord(t, i + 1, "NOT") && isWord(t, i + 2, "EXISTS"))
        i += 3;
    std::string form;
    if (i < t.size() && oracleForm(t[i], form)) {
        // In schema.name the second call overwrites form, so the table is recorded without its
        // schema.
        if (isSymbol(t, i + 1, '.') && i + 2 < t.size() && oracleForm(t[i + 2], form))
            i += 2;
        names.tables.emplace(folded(form), form);
    }
    while (i < t.size() && !isSymbol(t, i, '('))
        ++i;
    int depth = 0;
    // True only where a new definition begins. In (id NUMBER(10,2), "Name" TEXT, PRIMARY KEY (id))
    // it picks ID and Name: the comma in (10,2) is at depth 2, and PRIMARY opens a constraint.
    bool atStart = false;
    for (; i < t.size(); ++i) {
        if (isSymbol(t, i, '(')) {
            ++depth;
            atStart = depth == 1;
            continue;
        }
        if (isSymbol(t, i, ')')) {
            // The parenthesis that closes the column list ends the scan, so table options after it
            // are not taken for columns.
            if (--depth == 0)
                break;
            continue;
        }
        if (depth == 1 && isSymbol(t, i, ',')) {
            atStart = true;
            continue;
        }
        if (atStart && !isConstraintStart(t[i]) && oracleForm(t[i], form))
            names.columns.emplace(folded(form), form);
        atStart = false;
    }
}

void readTable(sqlite3* db, const std::string& schema, const std::string& table, CreatedNames& names)
{
    std::string quotedSchema = "\"";
    for (char c : schema)
        quotedSchema += c == '"' ? std::string("\"\"") : std::string(1, c);
    quotedSchema += '"';
    const std::string query = "SELECT sql FROM " + quotedSchema + ".sqlite_master WHERE type = 'table' AND name = ?1";
    SqliteStatement st;
    if (st.prepare(db, query.c_str()) != SQLITE_OK || !st)
        return;
    sqlite3_bind_text(st.get(), 1, table.data(), static_cast<int>(table.size()), SQLITE_STATIC);
    if (sqlite3_step(st.get()) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(st.get(), 0);
        if (text)
            readCreateTable(reinterpret_cast<const char*>(text), names);
    }
}

bool hasForm(const std::multimap<std::string, std::string>& m, const std::string& key, const std::string& form,
             bool& known)
{
    // known becomes true when the key exists in whatever form, which separates a wrongly written
    // name from one that is not there at all. It is never reset, so callers start it at false.
    auto range = m.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        known = true;
        if (it->second == form)
            return true;
    }
    return false;
}

} // namespace

TouchedTables::TouchedTables(sqlite3* database) : db(database)
{
    // A connection has one authorizer, so this replaces an earlier one, and the destructor leaves
    // none installed. Two of these objects must not overlap on one connection, and db must stay
    // open until this one is destroyed.
    sqlite3_set_authorizer(db, &TouchedTables::record, this);
}

TouchedTables::~TouchedTables()
{
    sqlite3_set_authorizer(db, nullptr, nullptr);
}

int TouchedTables::record(void* self, int action, const char* a, const char* b, const char* schema, const char* view)
{
    // Runs during compilation and returns SQLITE_OK on every path, so it observes without denying
    // anything.
    auto* touched = static_cast<TouchedTables*>(self);
    if (action == SQLITE_ALTER_TABLE && a && b) // a: the schema, b: the table
        touched->shaped.emplace(a, b);
    if ((action == SQLITE_CREATE_TABLE || action == SQLITE_CREATE_TEMP_TABLE || action == SQLITE_CREATE_VIEW
         || action == SQLITE_CREATE_TEMP_VIEW)
        && a && schema)
        touched->shaped.emplace(schema, a);
    // Tables a view or trigger reads are named in its own text, not here.
    if (view || !a || !schema)
        return SQLITE_OK;
    if (action == SQLITE_READ || action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE) {
        const std::string table = a;
        // SQLite's internal tables, such as sqlite_master during DDL, are left out. The set
        // absorbs the repeated reports that come for each column read.
        if (table.compare(0, 7, "sqlite_") != 0)
            touched->tables.emplace(schema, table);
    }
    return SQLITE_OK;
}

int checkOracleNames(sqlite3* db, const std::string& sql, const TouchedTables& touched, std::string& detail)
{
    if (touched.tables.empty())
        return 0;
    CreatedNames names;
    for (const auto& table : touched.tables)
        readTable(db, table.first, table.second, names);
    const std::vector<Token> t = tokenize(sql);
    std::string form;
    for (size_t i = 0; i < t.size(); ++i) {
        if (!oracleForm(t[i], form))
            continue;
        // An alias names nothing that exists.
        if (i > 0 && isWord(t, i - 1, "AS"))
            continue;
        const std::string key = folded(form);
        bool isColumn = false, isTable = false;
        if (hasForm(names.columns, key, form, isColumn) || hasForm(names.tables, key, form, isTable))
            continue;
        // A function's name, such as TO_DATE, is no column.
        if (!isTable && isSymbol(t, i + 1, '('))
            continue;
        if (isColumn || isTable) {
            detail = "\"" + form + "\"";
            return isColumn ? ora::InvalidIdentifier : ora::TableNotFound;
        }
    }
    return 0;
}

CreatedColumns createdColumns(sqlite3* db, const std::string& schema, const std::string& table)
{
    CreatedNames names;
    readTable(db, schema, table, names);
    // The result is empty when no table of that name is stored, as with a view.
    return names.columns;
}

std::string shownName(const std::string& sql, const std::string& name)
{
    const std::vector<Token> t = tokenize(sql);
    std::string shown;
    size_t from = 0;
    for (;;) {
        const size_t dot = name.find('.', from);
        const std::string part = name.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        // The first place sql names the part decides how it was written.
        std::string form;
        for (const Token& token : t) {
            // A quoted token must match exactly, while an unquoted one matches without case and
            // supplies its upper-case text.
            if (token.kind == Token::Quoted && token.text == part) {
                form = part;
                break;
            }
            if (token.kind == Token::Word && folded(token.text) == folded(part)) {
                form = token.text;
                break;
            }
        }
        // A part that sql does not contain is upper-cased, as if it had been written without
        // quotes.
        if (form.empty())
            for (char c : part)
                form += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        // from is 0 only for the first part, so the dot goes between parts: t.ghost becomes
        // "T"."GHOST".
        shown += (from ? "." : "") + std::string("\"") + form + "\"";
        if (dot == std::string::npos)
            return shown;
        from = dot + 1;
    }
}

} // namespace ocistandin
