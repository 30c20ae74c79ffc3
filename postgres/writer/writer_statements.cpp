#include "writer_statements.h"

#include <algorithm>

#include "common/column_names.h"
#include "host/main_ui.h"
#include "common/table_reference.h"

namespace pgwriter {

namespace {

// Appends index and name together so both lists stay parallel. The match is exact and
// case-sensitive, and of duplicate input names the first one wins.
[[nodiscard]] bool addInputColumn(const QStringList& inputNames, const QString& name, ColumnChoice* choice)
{
    int index = inputNames.indexOf(name);
    if (index < 0) {
        MainUI::addLog(1, QStringLiteral("ERROR: column '%1' not found.\n").arg(name));
        return false;
    }
    choice->indexes.append(index);
    choice->names.append(name);
    return true;
}

// The range is half-open: to is not included, and from == to gives an empty text.
QByteArray joined(const QList<QByteArray>& parts, int from, int to, const char* separator)
{
    QByteArray text;
    for (int i = from; i < to; ++i) {
        if (i > from)
            text += separator;
        text += parts[i];
    }
    return text;
}

// "(q1,...,qn)"-style column list of an INSERT.
QByteArray insertHead(const QByteArray& table, const QList<QByteArray>& quoted)
{
    return "INSERT INTO " + table + " (" + joined(quoted, 0, quoted.size(), ",") + ") VALUES ";
}

// " ON CONFLICT (k1,...) DO UPDATE SET d1=EXCLUDED.d1,..."
QByteArray conflictClause(const QList<QByteArray>& quoted, int nset)
{
    // The keys start at nset. With quoted "a","b","k" and nset 2 this gives ON CONFLICT ("k") DO
    // UPDATE SET "a"=EXCLUDED."a","b"=EXCLUDED."b", where EXCLUDED is the row that could not be
    // inserted.
    QByteArray text = " ON CONFLICT (" + joined(quoted, nset, quoted.size(), ",") + ") DO UPDATE SET ";
    for (int i = 0; i < nset; ++i) {
        if (i)
            text += ',';
        text += quoted[i] + "=EXCLUDED." + quoted[i];
    }
    return text;
}

QByteArray number(int n) { return QByteArray::number(n); }

} // namespace

// After a failure choice may be partly filled, so its content counts only when true is returned.
bool resolveColumns(Family family, bool writeAllColumns, bool allowStrangeChars, const QStringList& inputNames,
                    const QStringList& keys, const QStringList& updates, ColumnChoice* choice)
{
    *choice = ColumnChoice();
    switch (family) {
    case Family::Insert:
        if (writeAllColumns) {
            if (!acceptColumnNames(allowStrangeChars, inputNames))
                return false;
            for (int i = 0; i < inputNames.size(); ++i) {
                choice->indexes.append(i);
                choice->names.append(inputNames[i]);
            }
        } else {
            if (!acceptColumnNames(allowStrangeChars, updates))
                return false;
            if (updates.isEmpty()) {
                MainUI::addLog(1, QStringLiteral("ERROR: no column to insert?"));
                return false;
            }
            for (const QString& name : updates)
                if (!addInputColumn(inputNames, name, choice))
                    return false;
        }
        // An insert has no key part, so all its columns count as data.
        choice->nset = choice->indexes.size();
        return true;
    case Family::Update:
    case Family::Upsert: {
        if (keys.isEmpty()) {
            MainUI::addLog(1, QStringLiteral("ERROR: no primary key?"));
            return false;
        }
        QStringList data;
        // Keys are left out of the data, so a key column is never assigned in SET. With inputs
        // id,a,b, key id and writeAllColumns, data is a,b, the indexes become 1,2,0 and nset is 2.
        for (const QString& name : writeAllColumns ? inputNames : updates)
            if (!keys.contains(name))
                data.append(name);
        for (const QString& name : data)
            if (!addInputColumn(inputNames, name, choice))
                return false;
        for (const QString& name : keys)
            if (!addInputColumn(inputNames, name, choice))
                return false;
        // Reached when each candidate column is also a key. The builders read quoted[0] as a SET
        // column without a check, so nset must be at least 1 here.
        if (data.isEmpty()) {
            MainUI::addLog(1, QStringLiteral("ERROR: no column to update?"));
            return false;
        }
        if (!acceptColumnNames(allowStrangeChars, data) || !acceptColumnNames(allowStrangeChars, keys))
            return false;
        choice->nset = data.size();
        return true;
    }
    case Family::Delete:
        if (!acceptColumnNames(allowStrangeChars, keys))
            return false;
        if (keys.isEmpty()) {
            MainUI::addLog(1, QStringLiteral("ERROR: no primary key?"));
            return false;
        }
        for (const QString& name : keys)
            if (!addInputColumn(inputNames, name, choice))
                return false;
        // With nset 0 the key columns begin at position 0.
        choice->nset = 0;
        return true;
    case Family::None:
        break;
    }
    return true;
}

QList<QByteArray> quotedNames(const QStringList& names)
{
    QList<QByteArray> quoted;
    for (const QString& name : names)
        quoted.append(quoteIdentifier(name).toUtf8());
    return quoted;
}

namespace {

// Tests UTF-16 units, so both halves of a surrogate pair pass as name characters.
bool startsPlainName(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || c == QLatin1Char('_') || c.unicode() >= 0x80;
}

bool inPlainName(QChar c)
{
    return startsPlainName(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('$');
}

// Reads one name at i; false when there is none.
bool readName(const QString& t, int& i)
{
    // On success i stands just behind the name, so the caller can go on from there. After a
    // failure i may have moved.
    const int n = t.size();
    if (i < n && t[i] == QLatin1Char('"')) {
        const int start = ++i;
        for (; i < n; ++i) {
            if (t[i] == QChar(0))
                return false;
            if (t[i] != QLatin1Char('"'))
                continue;
            // A doubled quote belongs to the name: "a""b" is read as one name, not two.
            if (i + 1 < n && t[i + 1] == QLatin1Char('"')) {
                ++i;
                continue;
            }
            ++i;
            return i - 1 > start; // "" is no name
        }
        return false;
    }
    if (i >= n || !startsPlainName(t[i]))
        return false;
    while (i < n && inPlainName(t[i]))
        ++i;
    return true;
}

} // namespace

bool isTableReference(const QString& table)
{
    return ::isTableReference(table, 3, readName);
}

int preparedBlockRows(int blockSize, int columns)
{
    // The division rounds down: 20 columns allow 65535 / 20 = 3276 rows, or 65520 parameters, and
    // one more row would need 65540. Zero columns skip the division, and a block size below 1
    // still gives one row.
    const int most = columns > 0 ? std::max(1, kMaxParameters / columns) : blockSize;
    return std::max(1, std::min(blockSize, most));
}

// A SELECT result describes its columns even without rows, so an empty table will do.
QByteArray typeDiscoveryStatement(const QByteArray& table, const QList<QByteArray>& quoted)
{
    return "SELECT " + joined(quoted, 0, quoted.size(), ",") + " FROM " + table + " LIMIT 1";
}

QByteArray copyStatement(const QByteArray& table, const QList<QByteArray>& quoted, bool binary)
{
    // COPY data is positional, so fields must arrive in the order of this list. The SQL literal
    // '''' is a single apostrophe, which replaces CSV's default double quote.
    return "COPY " + table + " (" + joined(quoted, 0, quoted.size(), ",") + ") FROM STDIN (FORMAT "
        + (binary ? QByteArray("binary);") : QByteArray("csv, quote '''', HEADER 0, encoding 'UTF8');"));
}

QByteArray preparedStatement(Family family, const QByteArray& table, const QList<QByteArray>& quoted, int nset,
                             int rows, bool shortForLog)
{
    const int n = quoted.size();
    QByteArray text;
    switch (family) {
    case Family::Insert:
    case Family::Upsert:
        text = insertHead(table, quoted);
        if (shortForLog) {
            text += "(....)";
        } else {
            // Seven bytes cover a comma, '$' and five digits. It is only an estimate; the text
            // still grows when needed.
            text.reserve(text.size() + rows * n * 7);
            for (int r = 0; r < rows; ++r) {
                if (r)
                    text += ',';
                // Numbering runs on across rows: with 3 columns the second row (r = 1) starts at 4
                // and becomes ($4,$5,$6). Parameters must be bound row by row in this order.
                int a = r * n + 1;
                text += "($" + number(a);
                for (int p = a + 1; p < a + n; ++p)
                    text += ",$" + number(p);
                text += ')';
            }
        }
        if (family == Family::Upsert)
            text += conflictClause(quoted, nset) + "\n";
        return text;
    case Family::Update: {
        // m is the number of keys. With n = 3 and nset = 2 the SET part takes $1 and $2 and the
        // WHERE part $3. At least one key must exist, since quoted[nset] is read unconditionally.
        const int m = n - nset;
        text = "UPDATE " + table + " SET " + quoted[0] + "=$1";
        for (int i = 2; i <= nset; ++i)
            text += "," + quoted[i - 1] + "=$" + number(i);
        text += " WHERE " + quoted[nset] + "=$" + number(nset + 1);
        for (int j = 2; j <= m; ++j)
            text += " AND " + quoted[nset + j - 1] + "=$" + number(nset + j);
        text += ";\n";
        return text;
    }
    case Family::Delete: {
        text = "DELETE FROM " + table + " WHERE ";
        // One statement deletes the whole block: two keys and two rows give ($1 AND $2) OR ($3 AND
        // $4) as key tests. Its affected-row count therefore covers the block, not single rows.
        const int groups = shortForLog ? 1 : rows;
        for (int r = 0; r < groups; ++r) {
            if (r)
                text += " OR ";
            int a = r * n + 1;
            text += "(" + quoted[0] + "=$" + number(a);
            for (int j = 2; j <= n; ++j)
                text += " AND " + quoted[j - 1] + "=$" + number(a + j - 1);
            text += ')';
        }
        return text;
    }
    case Family::None:
        break;
    }
    return text;
}

TextTemplate textTemplate(Family family, const QByteArray& table, const QList<QByteArray>& quoted, int nset)
{
    const int n = quoted.size();
    TextTemplate t;
    switch (family) {
    case Family::Insert:
    case Family::Upsert:
        // The pieces must match the columns one to one, because statementOf walks both with the
        // same index. The statement head goes into piece 0.
        for (int i = 0; i < n; ++i)
            t.before.append(i ? QByteArray(",") : insertHead(table, quoted) + "(");
        t.after = family == Family::Upsert ? ")" + conflictClause(quoted, nset) + ";\n" : QByteArray(");\n");
        return t;
    case Family::Update:
        for (int i = 0; i < n; ++i) {
            if (i == 0)
                t.before.append("UPDATE " + table + " SET " + quoted[i] + "=");
            else if (i < nset)
                t.before.append("," + quoted[i] + "=");
            else if (i == nset)
                t.before.append(" WHERE " + quoted[i] + "=");
            else
                t.before.append(" AND " + quoted[i] + "=");
        }
        // The semicolon lets the next row's statement follow in the same query string. Each row
        // keeps its own statement, so readStatements gets one result per row.
        t.after = ";\n";
        return t;
    case Family::Delete:
        for (int i = 0; i < n; ++i)
            t.before.append((i ? QByteArray(" AND ") : "DELETE FROM " + table + " WHERE ") + quoted[i] + "=");
        t.after = ";\n";
        return t;
    case Family::None:
        break;
    }
    return t;
}

} // namespace pgwriter
