#include "statement_format.h"

#include <QVector>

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

bool isNamesFormat(const QStringRef& name)
{
    return name == QLatin1String("TabSeparatedWithNames") || name == QLatin1String("TSVWithNames");
}

bool isNamesTypesFormat(const QStringRef& name)
{
    return name == QLatin1String("TabSeparatedWithNamesAndTypes") || name == QLatin1String("TSVWithNamesAndTypes");
}

} // namespace

namespace {

struct Token {
    int start = -1;
    int length = 0;
    bool word = false;
};

bool isKeyword(const QString& sql, const Token& t, const char* keyword)
{
    return t.word && sql.midRef(t.start, t.length).compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

} // namespace

NamedFormat namedFormat(const QString& sql)
{
    QVector<Token> tokens;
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
            tokens.append(t);
        }
    }
    // "FORMAT name" at the end, or before the closing SETTINGS.
    NamedFormat f;
    for (int k = tokens.size() - 2; k >= 0; --k) {
        if (isKeyword(sql, tokens[k], "FORMAT") && tokens[k + 1].word &&
            (k + 2 == tokens.size() || isKeyword(sql, tokens[k + 2], "SETTINGS"))) {
            f.start = tokens[k + 1].start;
            f.length = tokens[k + 1].length;
            break;
        }
    }
    return f;
}

SentStatement sentStatement(const QString& sql)
{
    SentStatement sent;
    sent.sql = sql;
    const NamedFormat f = namedFormat(sql);
    if (f.start < 0)
        return sent;
    const QStringRef name = sql.midRef(f.start, f.length);
    if (isNamesFormat(name)) {
        sent.sql.replace(f.start, f.length, QStringLiteral("TabSeparatedWithNamesAndTypes"));
        return sent;
    }
    sent.typesAsRow = isNamesTypesFormat(name);
    sent.typesLine = sent.typesAsRow;
    return sent;
}
