#include "statement_format.h"

namespace {

bool isWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isWordPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Skips a quoted text that starts at i (the quote); backslashes escape.
int skipQuoted(const QString& s, int i)
{
    const QChar quote = s[i];
    for (++i; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('\\'))
            ++i;
        else if (s[i] == quote)
            return i + 1;
    }
    return s.size();
}

bool isNamesFormat(const QString& name)
{
    return name == QLatin1String("TabSeparatedWithNames") || name == QLatin1String("TSVWithNames");
}

} // namespace

NamedFormat namedFormat(const QString& sql)
{
    // The last two tokens, words or other; only words count.
    struct Token {
        int start = -1;
        int length = 0;
        bool word = false;
    } last, before;
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace() || c == QLatin1Char(';')) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int close = sql.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? n : close + 2;
        } else {
            Token t;
            t.start = i;
            if (isWordStart(c)) {
                while (i < n && isWordPart(sql[i]))
                    ++i;
                t.word = true;
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
                i = skipQuoted(sql, i);
            } else {
                ++i;
            }
            t.length = i - t.start;
            before = last;
            last = t;
        }
    }
    NamedFormat f;
    if (before.word && last.word && sql.midRef(before.start, before.length).compare(QLatin1String("FORMAT"),
                                                                                    Qt::CaseInsensitive) == 0) {
        f.start = last.start;
        f.length = last.length;
    }
    return f;
}

QString withColumnTypes(const QString& sql)
{
    const NamedFormat f = namedFormat(sql);
    if (f.start < 0 || !isNamesFormat(sql.mid(f.start, f.length)))
        return sql;
    QString sent = sql;
    sent.replace(f.start, f.length, QStringLiteral("TabSeparatedWithNamesAndTypes"));
    return sent;
}

bool responseHasTypes(const QString& sentSql)
{
    const NamedFormat f = namedFormat(sentSql);
    if (f.start < 0)
        return true;
    const QStringRef name = sentSql.midRef(f.start, f.length);
    return name == QLatin1String("TabSeparatedWithNamesAndTypes") || name == QLatin1String("TSVWithNamesAndTypes");
}
