// Tells, for one line, which word rules of the SQL highlighter cannot match
// it, so that their patterns need not be searched.
#pragma once

#include <QHash>
#include <QString>
#include <QStringRef>
#include <QVector>

#include <vector>

class SqlRuleFilter {
public:
    // Once per rule, in rule order: the list entry of a word rule ("\b%1\b",
    // case-insensitive), or a null text for any other rule.
    void addRule(const QString& entry);
    // After the last rule.
    void finish();

    // Prepares the answers for one line.
    void setLine(const QString& text);
    // False only when the rule cannot match the line.
    bool mayMatch(int rule) const;

private:
    struct Rule {
        QString literal;         // the entry in lower case; empty when it may hold pattern syntax
        quint64 letters[2] = {}; // its characters, one bit each
        bool word = false;       // literal is one word: it matches whole words only
    };
    QVector<Rule> rules;
    QHash<QStringRef, QVector<int>> wordRules; // literal -> rules, for the word rules

    // The current line (all ASCII only when ascii is set).
    bool ascii = false;
    QString lower;
    quint64 lineLetters[2] = {};
    std::vector<char> wordSeen; // per rule: its word is one of the line's words
};
