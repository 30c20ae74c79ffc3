// Colours SQL in a text document: numbers, keywords, operators, data types,
// functions, quoted strings and comments, with colours and word lists kept in
// the user's settings ("sql.syntax").
#pragma once

#include "sql_rule_filter.h"

#include <QRegExp>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QVariantList>
#include <QVector>

class QSettings;
class QTextDocument;

class SqlHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit SqlHighlighter(QTextDocument* parent = nullptr);
    ~SqlHighlighter() override;

protected:
    void highlightBlock(const QString& text) override;

private:
    struct HighlightingRule {
        QRegExp pattern;
        QTextCharFormat format;
    };

    QColor storedColor(const char* category, Qt::GlobalColor fallback) const;
    QVariantList storedList(const char* category, const QVariantList& fallback) const;
    void appendRule(const QString& pattern, Qt::CaseSensitivity cs, const QTextCharFormat& format,
                    const QString& entry = QString());
    void appendWordRules(const QVariantList& list, const QTextCharFormat& format);
    void writeBack();

    QSettings* settings;
    QVector<HighlightingRule> rules;
    QRegExp commentStartExpression;
    QRegExp commentEndExpression;
    QTextCharFormat numberFormat;
    QTextCharFormat keywordFormat;
    QVariantList keywordList;
    QTextCharFormat operatorFormat;
    QVariantList operatorList;
    QTextCharFormat dataTypeFormat;
    QVariantList dataTypeList;
    QTextCharFormat functionFormat;
    QVariantList functionList;
    QTextCharFormat quotationFormat;
    QTextCharFormat singleLineCommentFormat;
    QTextCharFormat multiLineCommentFormat;
    SqlRuleFilter filter; // spares most pattern searches of the word rules
};
