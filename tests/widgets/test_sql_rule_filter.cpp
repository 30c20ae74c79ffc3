// The shortcut that skips word rules must never skip one whose pattern
// matches: checked against the patterns themselves, for every default entry
// and a set of awkward lines.
#include "widgets/sql_rule_filter.h"
#include "widgets/sql_syntax_defaults.h"

#include <QRegExp>
#include <gtest/gtest.h>

namespace {

TEST(SqlRuleFilter, NeverSkipsARuleThatMatches)
{
    QStringList entries;
    for (const QVariantList& list :
         {defaultKeywordList(), defaultOperatorList(), defaultDataTypeList(), defaultFunctionList()})
        for (const QVariant& v : list)
            entries.append(v.toString());
    entries += QStringList{"", "x*", "Select", "a_b", "9", "<=", "is  null", "\\bx", "K"};

    SqlRuleFilter filter;
    QVector<QRegExp> patterns;
    filter.addRule(QString()); // a rule that is not a word rule
    patterns.append(QRegExp(QStringLiteral("\\b[0-9]+\\b")));
    for (const QString& e : entries) {
        filter.addRule(e);
        patterns.append(QRegExp(QStringLiteral("\\b%1\\b").arg(e), Qt::CaseInsensitive));
    }
    filter.finish();

    const QStringList lines{
        "",
        "SELECT a.x509, count(*) FROM t WHERE a=b AND c<=>d OR e||f",
        "select sql_big_result x from y where z is null and w IS NULL",
        "insert_into selected _select select_ 1select select1",
        "a<=b<c<<d>>e>=f!=g<>h &&i &j |k ^l ~m *n +o -p %q /r",
        "procedure analyse(); Procedure  Analyse",
        "--select /* from */ 'where' \"group\"",
        "\xc3\xa9t\xc3\xa9 SELECT \xe2\x84\xaa",       // UTF-8: non-ASCII letters and a Kelvin sign
        "a_b A_B a_bc 9 99 x9",
        "CURRENT_DATE()+interval 1 day_hour",
    };
    int skipped = 0;
    for (const QString& line : lines) {
        filter.setLine(line);
        for (int r = 0; r < patterns.size(); ++r) {
            const bool matches = patterns[r].indexIn(line) >= 0;
            if (!filter.mayMatch(r)) {
                ++skipped;
                EXPECT_FALSE(matches) << "rule " << r << " skipped on: " << line.toStdString();
            }
        }
    }
    EXPECT_GT(skipped, 0) << "the filter skips nothing";
}

} // namespace
