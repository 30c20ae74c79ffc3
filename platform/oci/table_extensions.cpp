// Database links and partitions named in a statement.
#include "table_extensions.h"
#include "ora_errors.h"

#include "sql_tokens.h"
#include "sqlite_statement.h"

#include <vector>

namespace ocistandin {

namespace {

bool isName(const std::vector<Token>& t, size_t i)
{
    return i < t.size() && (t[i].kind == Token::Word || t[i].kind == Token::Quoted);
}

// Whether a table or view of that name exists (SQLite compares without case).
bool tableExists(sqlite3* db, const std::string& schema, const std::string& table)
{
    const std::string from = schema.empty() ? std::string("sqlite_master") : "\"" + schema + "\".sqlite_master";
    const std::string sql = "SELECT 1 FROM " + from + " WHERE type IN ('table','view') AND name = ?1 COLLATE NOCASE";
    SqliteStatement st;
    if (st.prepare(db, sql.c_str()) != SQLITE_OK || !st)
        return false;
    sqlite3_bind_text(st.get(), 1, table.c_str(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
    return sqlite3_step(st.get()) == SQLITE_ROW;
}

} // namespace

int tableExtensionError(sqlite3* db, const std::string& sql)
{
    const std::vector<Token> t = tokenize(sql);
    for (size_t i = 1; i < t.size(); ++i) {
        if (isSymbol(t, i, '@') && isName(t, i - 1))
            return ora::UnknownDatabaseLink;
        const bool partition = isWord(t, i, "PARTITION") || isWord(t, i, "SUBPARTITION");
        // PARTITION after a name and before "(" or FOR; a window's
        // "(PARTITION BY" follows no name.
        if (!partition || !isName(t, i - 1) || !(isSymbol(t, i + 1, '(') || isWord(t, i + 1, "FOR")))
            continue;
        std::string schema;
        if (i >= 3 && isSymbol(t, i - 2, '.') && isName(t, i - 3))
            schema = t[i - 3].kind == Token::Word ? t[i - 3].raw : t[i - 3].text;
        const Token& table = t[i - 1];
        const std::string name = table.kind == Token::Word ? table.raw : table.text;
        return tableExists(db, schema, name) ? ora::NotPartitioned : ora::TableNotFound;
    }
    return 0;
}

} // namespace ocistandin
