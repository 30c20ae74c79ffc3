// The filter works on lines of plain ASCII, where case folding and word
// boundaries are unambiguous; any other line is searched with every rule.
#include "sql_rule_filter.h"

#include <cstring>

namespace {

// Expects text already in lower case: an upper-case letter would count as a word boundary here, so
// both callers fold first.
bool isWordChar(ushort u)
{
    return (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
}

void addLetter(quint64* letters, ushort u)
{
    // Needs u below 128, since the set is just two 64-bit words: 'a' is 97, so it sets bit 33 of
    // letters[1].
    letters[u >> 6] |= quint64(1) << (u & 63);
}

} // namespace

void SqlRuleFilter::addRule(const QString& entry)
{
    Rule rule;
    bool plain = !entry.isEmpty();
    for (const QChar c : entry) {
        ushort u = c.unicode();
        if (u == 0 || u >= 0x80 || std::strchr("\\^$.*+?()[]{}|", char(u))) {
            plain = false;
            break;
        }
        if (u >= 'A' && u <= 'Z')
            u += 32;
        rule.literal.append(QChar(u));
        addLetter(rule.letters, u);
    }
    if (!plain) {
        // An empty literal makes mayMatch answer true before it looks at letters, which may be
        // half filled at this point.
        rule.literal.clear();
    } else {
        rule.word = true;
        for (const QChar c : rule.literal)
            rule.word = rule.word && isWordChar(c.unicode());
    }
    rules.append(rule);
}

void SqlRuleFilter::finish()
{
    // The keys refer to the literals inside rules, so a later addRule must be followed by another
    // finish before the next setLine.
    wordRules.clear();
    for (int i = 0; i < rules.size(); ++i)
        if (rules[i].word)
            wordRules[QStringRef(&rules[i].literal)].append(i);
    wordSeen.assign(size_t(rules.size()), 0);
}

void SqlRuleFilter::setLine(const QString& text)
{
    lineLetters[0] = lineLetters[1] = 0;
    lower.resize(text.size());
    ascii = true;
    QChar* to = lower.data();
    for (const QChar c : text) {
        ushort u = c.unicode();
        if (u >= 0x80) {
            ascii = false;
            // lower is only partly filled and wordSeen still describes an earlier line, but
            // mayMatch tests ascii before using either.
            return;
        }
        if (u >= 'A' && u <= 'Z')
            u += 32;
        addLetter(lineLetters, u);
        *to++ = QChar(u);
    }
    std::fill(wordSeen.begin(), wordSeen.end(), 0);
    const int n = lower.size();
    const QChar* s = lower.constData();
    int i = 0;
    while (i < n) {
        if (!isWordChar(s[i].unicode())) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && isWordChar(s[j].unicode()))
            ++j;
        const auto found = wordRules.constFind(QStringRef(&lower, i, j - i));
        if (found != wordRules.constEnd())
            for (int rule : *found)
                wordSeen[size_t(rule)] = 1;
        i = j;
    }
}

bool SqlRuleFilter::mayMatch(int rule) const
{
    const Rule& r = rules[rule];
    if (!ascii || r.literal.isEmpty())
        return true;
    // The word "int" in a line does not set the flag of a rule for "in".
    if (r.word)
        return wordSeen[size_t(rule)] != 0;
    if ((r.letters[0] & ~lineLetters[0]) || (r.letters[1] & ~lineLetters[1]))
        return false;
    // A substring hit ignores word boundaries, so true means only maybe: "is null" is also found
    // in "this null".
    return lower.contains(r.literal);
}
