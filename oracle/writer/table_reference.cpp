// Reading a table setting as an Oracle DML target.
#include "table_reference.h"
#include "common/table_reference.h"

namespace {

bool startsPlainName(QChar c)
{
    return c.isLetter();
}

bool inPlainName(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

// Reads one name at i; false when there is none.
bool readName(const QString& t, int& i)
{
    const int n = t.size();
    if (i < n && t[i] == QLatin1Char('"')) {
        const int start = ++i;
        while (i < n && t[i] != QLatin1Char('"')) {
            if (t[i] == QChar(0))
                return false;
            ++i;
        }
        if (i == n || i == start)
            return false;
        ++i;
        return true;
    }
    if (i >= n || !startsPlainName(t[i]))
        return false;
    while (i < n && inPlainName(t[i]))
        ++i;
    return true;
}

// A database link name has as many domain parts as its owner gave it.
const int kMostLinkParts = 64;

// @dblink[@connection_qualifier] at i.
bool readLink(const QString& t, int& i)
{
    ++i; // '@'
    if (!readQualifiedName(t, i, kMostLinkParts, readName))
        return false;
    if (i < t.size() && t[i] == QLatin1Char('@')) {
        ++i;
        skipReferenceBlanks(t, i);
        if (!readName(t, i))
            return false;
        skipReferenceBlanks(t, i);
    }
    return true;
}

// Whether the keyword (upper case ASCII) stands at i as a whole word.
bool keywordAt(const QString& t, int i, QLatin1String keyword)
{
    const int n = keyword.size();
    if (t.size() - i < n || t.midRef(i, n).compare(keyword, Qt::CaseInsensitive) != 0)
        return false;
    return i + n == t.size() || !inPlainName(t[i + n]);
}

// PARTITION (name) or SUBPARTITION (name) at i.
bool readPartition(const QString& t, int& i)
{
    if (keywordAt(t, i, QLatin1String("PARTITION")))
        i += 9;
    else if (keywordAt(t, i, QLatin1String("SUBPARTITION")))
        i += 12;
    else
        return false;
    skipReferenceBlanks(t, i);
    if (i == t.size() || t[i] != QLatin1Char('('))
        return false;
    ++i;
    skipReferenceBlanks(t, i);
    if (!readName(t, i))
        return false;
    skipReferenceBlanks(t, i);
    if (i == t.size() || t[i] != QLatin1Char(')'))
        return false;
    ++i;
    skipReferenceBlanks(t, i);
    return true;
}

} // namespace

bool isOracleTableReference(const QString& table)
{
    int i = 0;
    if (!readQualifiedName(table, i, 2, readName))
        return false;
    if (i == table.size())
        return true;
    if (table[i] == QLatin1Char('@')) {
        if (!readLink(table, i))
            return false;
    } else if (!readPartition(table, i)) {
        return false;
    }
    return i == table.size();
}
