// Reading a table setting as one to three Oracle identifiers.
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

} // namespace

bool isOracleTableReference(const QString& table)
{
    return ::isTableReference(table, 3, readName);
}
