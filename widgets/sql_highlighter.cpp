// SQL colouring: rules built once from the user's settings, applied to each
// block in order, then the multi-line comments that may span blocks.
#include "sql_highlighter.h"

#include "sql_syntax_defaults.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTextDocument>
#include <QtDebug>

#include <cstring>

namespace {

QTextCharFormat foregroundFormat(const QColor& color)
{
    QTextCharFormat format;
    format.setForeground(QBrush(color, Qt::SolidPattern));
    return format;
}

QString colorKey(const char* category)
{
    return QLatin1String(category) + QLatin1String("/color");
}

QString listKey(const char* category)
{
    return QLatin1String(category) + QLatin1String("/list");
}

// The entry in lower case when it is ASCII text without pattern characters,
// else empty.
QString plainLowerCase(const QString& entry)
{
    QString out;
    out.reserve(entry.size());
    for (const QChar c : entry) {
        const ushort u = c.unicode();
        if (u >= 0x80 || std::strchr("\\^$.*+?()[]{}|", char(u)))
            return QString();
        out.append(c.toLower());
    }
    return out;
}

void addLetter(quint64* letters, ushort u)
{
    letters[u >> 6] |= quint64(1) << (u & 63);
}

// The text in lower case and the set of its characters, when it is all
// ASCII; else false.
bool asciiLowerCase(const QString& text, QString* out, quint64* letters)
{
    letters[0] = letters[1] = 0;
    out->resize(text.size());
    QChar* to = out->data();
    for (const QChar c : text) {
        ushort u = c.unicode();
        if (u >= 0x80)
            return false;
        if (u >= 'A' && u <= 'Z')
            u += 32;
        addLetter(letters, u);
        *to++ = QChar(u);
    }
    return true;
}

} // namespace

SqlHighlighter::SqlHighlighter(QTextDocument* parent)
    : QSyntaxHighlighter(parent),
      settings(new QSettings(QSettings::defaultFormat(), QSettings::UserScope, QCoreApplication::organizationName(),
                             QStringLiteral("sql.syntax")))
{
    numberFormat = foregroundFormat(storedColor("number", Qt::darkMagenta));
    appendRule(QStringLiteral("\\b[0-9]+\\b"), Qt::CaseSensitive, numberFormat);

    keywordFormat = foregroundFormat(storedColor("keyword", Qt::darkYellow));
    keywordList = storedList("keyword", defaultKeywordList());
    appendWordRules(keywordList, keywordFormat);

    operatorFormat = foregroundFormat(storedColor("operator", Qt::darkRed));
    operatorList = storedList("operator", defaultOperatorList());
    appendWordRules(operatorList, operatorFormat);

    dataTypeFormat = foregroundFormat(storedColor("data_type", Qt::darkBlue));
    dataTypeList = storedList("data_type", defaultDataTypeList());
    appendWordRules(dataTypeList, dataTypeFormat);

    functionFormat = foregroundFormat(storedColor("function", Qt::blue));
    functionList = storedList("function", defaultFunctionList());
    appendWordRules(functionList, functionFormat);

    quotationFormat = foregroundFormat(storedColor("quotation", Qt::darkGreen));
    appendRule(QStringLiteral("(\".*\"|'.*')"), Qt::CaseSensitive, quotationFormat);

    singleLineCommentFormat = foregroundFormat(storedColor("singleline_comment", Qt::darkGreen));
    appendRule(QStringLiteral("--[^\n]*"), Qt::CaseSensitive, singleLineCommentFormat);

    multiLineCommentFormat = foregroundFormat(storedColor("multiline_comment", Qt::darkGreen));
    commentStartExpression = QRegExp(QStringLiteral("/\\*"));
    commentEndExpression = QRegExp(QStringLiteral("\\*/"));

    writeBack();
}

SqlHighlighter::~SqlHighlighter()
{
    delete settings;
}

// A stored colour name that does not parse keeps the default colour.
QColor SqlHighlighter::storedColor(const char* category, Qt::GlobalColor fallback) const
{
    const QColor standard(fallback);
    const QVariant stored = settings->value(colorKey(category), standard.name());
    QColor color;
    color.setNamedColor(stored.toString());
    if (!color.isValid()) {
        qWarning("SQL highlighter: the colour '%s' stored for %s is not a colour name; using %s",
                 qPrintable(stored.toString()), category, qPrintable(standard.name()));
        return standard;
    }
    return color;
}

// A list of one entry comes back from the settings as a plain string.
QVariantList SqlHighlighter::storedList(const char* category, const QVariantList& fallback) const
{
    const QVariant stored = settings->value(listKey(category), fallback);
    if (stored.type() == QVariant::String)
        return QVariantList{stored};
    return stored.toList();
}

// A pattern that does not parse is left out, so that the other rules still
// colour the text.
void SqlHighlighter::appendRule(const QString& pattern, Qt::CaseSensitivity cs, const QTextCharFormat& format,
                                const QString& literal)
{
    HighlightingRule rule{QRegExp(pattern, cs, QRegExp::RegExp), format, literal, {0, 0}};
    for (const QChar c : literal)
        addLetter(rule.letters, c.unicode());
    if (!rule.pattern.isValid()) {
        qWarning("SQL highlighter: the pattern '%s' is not valid and is left out (%s)", qPrintable(pattern),
                 qPrintable(rule.pattern.errorString()));
        return;
    }
    rules.append(rule);
}

void SqlHighlighter::appendWordRules(const QVariantList& list, const QTextCharFormat& format)
{
    for (const QVariant& entry : list) {
        const QString text = entry.toString();
        appendRule(QStringLiteral("\\b%1\\b").arg(text), Qt::CaseInsensitive, format, plainLowerCase(text));
    }
}

void SqlHighlighter::writeBack()
{
    auto color = [](const QTextCharFormat& format) { return format.foreground().color().name(); };
    settings->setValue(colorKey("number"), color(numberFormat));
    settings->setValue(colorKey("keyword"), color(keywordFormat));
    settings->setValue(listKey("keyword"), keywordList);
    settings->setValue(colorKey("operator"), color(operatorFormat));
    settings->setValue(listKey("operator"), operatorList);
    settings->setValue(colorKey("data_type"), color(dataTypeFormat));
    settings->setValue(listKey("data_type"), dataTypeList);
    settings->setValue(colorKey("function"), color(functionFormat));
    settings->setValue(listKey("function"), functionList);
    settings->setValue(colorKey("quotation"), color(quotationFormat));
    settings->setValue(colorKey("singleline_comment"), color(singleLineCommentFormat));
    settings->setValue(colorKey("multiline_comment"), color(multiLineCommentFormat));
    settings->sync();
}

void SqlHighlighter::highlightBlock(const QString& text)
{
    // Most word rules can be ruled out by a plain search of the lower-case
    // line, far cheaper than the pattern search.
    const bool lowered = asciiLowerCase(text, &lowerLine, lineLetters);
    for (HighlightingRule& rule : rules) {
        if (lowered && !rule.literal.isEmpty()
            && ((rule.letters[0] & ~lineLetters[0]) || (rule.letters[1] & ~lineLetters[1])
                || !lowerLine.contains(rule.literal)))
            continue;
        int index = rule.pattern.indexIn(text);
        while (index >= 0) {
            const int length = rule.pattern.matchedLength();
            if (length > 0)
                setFormat(index, length, rule.format);
            // An empty match moves on by one character, so the search ends.
            const int next = index + (length > 0 ? length : 1);
            if (next > text.length())
                break;
            index = rule.pattern.indexIn(text, next);
        }
    }

    setCurrentBlockState(0);
    int start = 0;
    if (previousBlockState() != 1) {
        start = commentStartExpression.indexIn(text);
        if (start < 0)
            return;
    }
    while (start >= 0) {
        const int end = commentEndExpression.indexIn(text, start);
        int length;
        if (end < 0) {
            setCurrentBlockState(1);
            length = text.length() - start;
        } else {
            length = end - start + commentEndExpression.matchedLength();
        }
        setFormat(start, length, multiLineCommentFormat);
        start = commentStartExpression.indexIn(text, start + length);
    }
}
