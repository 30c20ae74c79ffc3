// Colours SQL in a text document: numbers, keywords, operators, data types,
// functions, quoted strings and comments, with colours and word lists kept in
// the user's settings ("sql.syntax").
#pragma once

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
        // For a word entry of plain ASCII text: the entry in lower case. A
        // line that does not hold it cannot match, and is not searched.
        QString literal;
        quint64 letters[2]; // the ASCII characters of literal, one bit each
    };

    QColor storedColor(const char* category, Qt::GlobalColor fallback) const;
    QVariantList storedList(const char* category, const QVariantList& fallback) const;
    void appendRule(const QString& pattern, Qt::CaseSensitivity cs, const QTextCharFormat& format,
                    const QString& literal = QString());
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
    QString lowerLine; // the block in lower case, kept to spare an allocation per block
    quint64 lineLetters[2] = {0, 0};
};
