/*
 * Quotes column names, checks table references and finds repeated names by looking at the text
 * alone. The table check runs one identifier scanner once, or twice around a dot; the scanner
 * moves the caller's index past what it read, and the text passes only if the index ends at its
 * end.
 */
#include "clickhouse_names.h"

#include <QSet>

namespace {

bool plainStart(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           c == QLatin1Char('_');
}

bool plainPart(QChar c)
{
    return plainStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// Reads one identifier at i; false when there is none.
bool identifier(const QString& t, int& i)
{
    // Reached for "db.", where nothing follows the dot.
    if (i >= t.size())
        return false;
    const QChar first = t[i];
    if (first == QLatin1Char('`') || first == QLatin1Char('"')) {
        for (int j = i + 1; j < t.size(); ++j) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // name.
            if (t[j] == QLatin1Char('\\')) {
                ++j;
                continue;
            }
            if (t[j] == first) {
                // A doubled quote stands for one.
                if (j + 1 < t.size() && t[j + 1] == first) {
                    ++j;
                    continue;
                }
                // An empty quoted name is refused.
                if (j == i + 1)
                    return false;
                i = j + 1;
                return true;
            }
        }
        return false;
    }
    if (!plainStart(first))
        return false;
    while (i < t.size() && plainPart(t[i]))
        ++i;
    return true;
}

} // namespace

QString quoteClickHouseIdentifier(const QString& name)
{
    QString out;
    out.reserve(name.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : name) {
        // The name a"b comes out as "a\"b".
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

bool isTableReference(const QString& text)
{
    const QString t = text.trimmed();
    int i = 0;
    if (!identifier(t, i))
        return false;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        ++i;
        if (!identifier(t, i))
            return false;
    }
    // Anything left over fails, such as the last part of "a.b.c".
    return i == t.size();
}

QString firstDuplicate(const QStringList& names)
{
    QSet<QString> seen;
    for (const QString& name : names) {
        // The comparison is case-sensitive. For a, b, b, a the result is b, whose repeat comes
        // first.
        if (seen.contains(name))
            return name;
        seen.insert(name);
    }
    return QString();
}
