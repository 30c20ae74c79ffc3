// SQL colouring: rules built once from the user's settings, applied to each
// block in order, then the multi-line comments that may span blocks.
#include "sql_highlighter.h"

#include "sql_syntax_defaults.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTextDocument>
#include <QtDebug>

namespace {

QTextCharFormat foregroundFormat(const QColor& color)
{
    QTextCharFormat format;
    format.setForeground(QBrush(color, Qt::SolidPattern));
    return format;
}

// The slash makes the category a settings group: "keyword" gives "keyword/color", beside
// "keyword/list" from listKey.
QString colorKey(const char* category)
{
    return QLatin1String(category) + QLatin1String("/color");
}

QString listKey(const char* category)
{
    return QLatin1String(category) + QLatin1String("/list");
}

} // namespace

// The order of the rules is their priority: highlightBlock applies them in turn and a later format
// overwrites an earlier one. Quotations therefore come after the word lists, so that a keyword
// inside quotes takes the quotation colour, and single-line comments come last. The organisation
// name is read here, so it must be set before a highlighter is built.
SqlHighlighter::SqlHighlighter(QTextDocument* parent)
    : QSyntaxHighlighter(parent),
      settings(new QSettings(QSettings::defaultFormat(), QSettings::UserScope, QCoreApplication::organizationName(),
                             QStringLiteral("sql.syntax")))
{
    numberFormat = foregroundFormat(storedColor("number", Qt::darkMagenta));
    // The word boundaries keep digits inside names uncoloured: 12 matches, a12 does not.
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

    // Not added to the rules, because a comment may span blocks and a rule sees one block only;
    // highlightBlock handles it after them.
    multiLineCommentFormat = foregroundFormat(storedColor("multiline_comment", Qt::darkGreen));
    commentStartExpression = QRegExp(QStringLiteral("/\\*"));
    commentEndExpression = QRegExp(QStringLiteral("\\*/"));

    // Comes after the last appendRule and before the first block is coloured.
    filter.finish();
    writeBack();
}

SqlHighlighter::~SqlHighlighter()
{
    // Created without a parent, so nothing else deletes it.
    delete settings;
}

// A stored colour name that does not parse keeps the default colour.
QColor SqlHighlighter::storedColor(const char* category, Qt::GlobalColor fallback) const
{
    const QColor standard(fallback);
    // The default goes in as a name, so an absent key takes the same path as a stored one:
    // Qt::darkRed arrives as "#800000" and parses.
    const QVariant stored = settings->value(colorKey(category), standard.name());
    QColor color;
    color.setNamedColor(stored.toString());
    if (!color.isValid()) {
        qWarning("SQL highlighter: the colour '%s' stored for %s is not a colour name; using %s",
                 qPrintable(stored.toString()), category, qPrintable(standard.name()));
        // writeBack then stores this default over the unreadable name, so the warning does not
        // return for it at the next start.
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
    // Several entries may come back as a QStringList, which toList() also converts.
    return stored.toList();
}

// A pattern that does not parse is left out, so that the other rules still
// colour the text.
void SqlHighlighter::appendRule(const QString& pattern, Qt::CaseSensitivity cs, const QTextCharFormat& format,
                                const QString& entry)
{
    HighlightingRule rule{QRegExp(pattern, cs, QRegExp::RegExp), format};
    if (!rule.pattern.isValid()) {
        qWarning("SQL highlighter: the pattern '%s' is not valid and is left out (%s)", qPrintable(pattern),
                 qPrintable(rule.pattern.errorString()));
        return;
    }
    // The rules and the filter must grow together, because highlightBlock uses one index for both.
    // A rejected pattern returns before either is touched, which keeps the numbers aligned.
    rules.append(rule);
    filter.addRule(entry);
}

// An entry goes into the pattern unescaped, so it is read as a regular expression. The entry
// select matches SELECT, but not selected. The bare text goes along for the filter.
void SqlHighlighter::appendWordRules(const QVariantList& list, const QTextCharFormat& format)
{
    for (const QVariant& entry : list) {
        const QString text = entry.toString();
        appendRule(QStringLiteral("\\b%1\\b").arg(text), Qt::CaseInsensitive, format, text);
    }
}

// Stores the values in effect, so categories missing from the settings appear there with their
// defaults, ready to be edited. Every list and colour must have been loaded before this runs.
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
    // The filter answers mayMatch for the line set here, so this must precede the loop.
    filter.setLine(text);
    for (int r = 0; r < rules.size(); ++r) {
        if (!filter.mayMatch(r))
            continue;
        // A reference, because indexIn() keeps its result in the QRegExp and matchedLength() must
        // ask the same object.
        HighlightingRule& rule = rules[r];
        int index = rule.pattern.indexIn(text);
        while (index >= 0) {
            const int length = rule.pattern.matchedLength();
            if (length > 0)
                setFormat(index, length, rule.format);
            // An empty match moves on by one character, so the search ends.
            const int next = index + (length > 0 ? length : 1);
            // A start equal to the text's length is still searched, as an empty match may lie
            // there. In a text of 5 characters such a match at 5 gives 6 and ends the loop.
            if (next > text.length())
                break;
            index = rule.pattern.indexIn(text, next);
        }
    }

    // State 1 means that the block ends inside an open comment. The state is stored with the
    // block, so without this reset a block whose comment was removed would go on colouring the
    // blocks after it.
    setCurrentBlockState(0);
    int start = 0;
    // After an open comment the block continues it from column 0, so start stays 0. The first
    // block has a previous state of -1 and is searched like any other.
    if (previousBlockState() != 1) {
        start = commentStartExpression.indexIn(text);
        if (start < 0)
            return;
    }
    while (start >= 0) {
        const int end = commentEndExpression.indexIn(text, start);
        int length;
        if (end < 0) {
            // A changed state makes Qt highlight the next block again, which carries the comment
            // onward.
            setCurrentBlockState(1);
            length = text.length() - start;
        } else {
            length = end - start + commentEndExpression.matchedLength();
        }
        setFormat(start, length, multiLineCommentFormat);
        // After an unclosed comment this searches from the end of the text, finds nothing and ends
        // the loop.
        start = commentStartExpression.indexIn(text, start + length);
    }
}
