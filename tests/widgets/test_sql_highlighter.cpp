// SQL colouring as a user sees it: the foreground colour of each character of
// a highlighted document, and what the highlighter keeps in the settings.
#include "widgets/sql_highlighter.h"

#include "sql_settings.h"
#include "support/qt_printers.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Written in lower case because QColor::name() returns "#rrggbb" in lower case and the tests
// compare strings.
const QString kNumber = QStringLiteral("#800080");
const QString kKeyword = QStringLiteral("#808000");
const QString kOperator = QStringLiteral("#800000");
const QString kDataType = QStringLiteral("#000080");
const QString kFunction = QStringLiteral("#0000ff");
const QString kGreen = QStringLiteral("#008000"); // quotation and both comments

// The colour of each character of a block, "" where the highlighter set none.
QStringList colours(const QTextBlock& block)
{
    // A block's length includes its separator, hence the minus one: "a=b" has length 4 and gives
    // three entries, an empty line has length 1 and gives none.
    QStringList out;
    for (int i = 0; i < block.length() - 1; ++i)
        out.append(QString());
    // The highlighter's colours live in the block layout's format ranges, not in the document's
    // own character formats. Where ranges overlap, the later one overwrites the earlier.
    for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
        if (!r.format.hasProperty(QTextFormat::ForegroundBrush))
            continue;
        // The second bound keeps a range that reaches past the text from writing outside the list.
        for (int i = r.start; i < r.start + r.length && i < out.size(); ++i)
            out[i] = r.format.foreground().color().name();
    }
    return out;
}

// Colours of one line, compressed to runs: "#808000 0-5" and the like, for
// the ranges that have a colour.
QStringList runs(const QTextBlock& block)
{
    const QStringList c = colours(block);
    QStringList out;
    int i = 0;
    while (i < c.size()) {
        // Finds the first position with another colour, so both ends of a printed run are
        // inclusive: "a=b" has colours "", "#800000", "" and yields "#800000 1-1". Neighbouring
        // ranges of the same colour merge into one run.
        int j = i;
        while (j < c.size() && c[j] == c[i])
            ++j;
        if (!c[i].isEmpty())
            out.append(QStringLiteral("%1 %2-%3").arg(c[i]).arg(i).arg(j - 1));
        i = j;
    }
    return out;
}

class SqlHighlighterTest : public ::testing::Test {
protected:
    // The highlighter reads and writes stored settings, so each test starts without those an
    // earlier one left behind.
    void SetUp() override { clearSqlSyntaxSettings(); }

    // Highlights the text with a new highlighter and returns its blocks' runs.
    QList<QStringList> highlight(const QString& text)
    {
        highlighter.reset(); // before its document, which would delete it
        edit = std::make_unique<QPlainTextEdit>();
        document = edit->document();
        highlighter = std::make_unique<SqlHighlighter>(document);
        // The text goes in once the highlighter is attached, and the runs are read without
        // returning to the event loop, so the colours must be in place when this call returns.
        edit->setPlainText(text);
        QList<QStringList> out;
        for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
            out.append(runs(b));
        return out;
    }

    // As in the editors: the highlighter on the document of a text box.
    std::unique_ptr<QPlainTextEdit> edit;
    // Belongs to the text box, so it is valid only until the next call of highlight().
    QTextDocument* document = nullptr;
    // Declared after the text box so that it is destroyed first, the same order highlight() keeps
    // by resetting it.
    std::unique_ptr<SqlHighlighter> highlighter;
};

struct LineCase {
    const char* name;
    QString text;
    QStringList expected;
};

TEST_F(SqlHighlighterTest, LinesTakeTheColoursOfTheirCategories)
{
    const LineCase cases[] = {
        {"operator without spaces", "a=b", {kOperator + " 1-1"}},
        {"operator between spaces has no word boundary", "a = b", {}},
        {"keyword in any letter case", "SeLeCt x", {kKeyword + " 0-5"}},
        {"keyword only as a whole word", "selected", {}},
        {"keyword in a line with other letters", QString::fromUtf8("\xc3\xa9t\xc3\xa9 SELECT"), {kKeyword + " 4-9"}},
        {"number", "12 a12 3", {kNumber + " 0-1", kNumber + " 7-7"}},
        {"function", "count(x)", {kFunction + " 0-4"}},
        {"data type", "cast(x as int)", {kFunction + " 0-3", kKeyword + " 7-8", kDataType + " 10-12"}},
        {"later category wins: binary is an operator and a data type", "binary", {kDataType + " 0-5"}},
        {"later category wins: left is a keyword and a function", "left", {kFunction + " 0-3"}},
        {"two-word operator", "x is null", {kOperator + " 2-8"}},
        {"quotation is greedy", "'a' || 'b'", {kGreen + " 0-9"}},
        {"double quotes", "\"Name\" from", {kGreen + " 0-5", kKeyword + " 7-10"}},
        {"dashes inside quotes start a comment", "select '--x' from t",
         {kKeyword + " 0-5", kGreen + " 7-18"}},
        {"comment to the end of the line", "x -- select", {kGreen + " 2-10"}},
        {"closed comment", "/* a */ select", {kGreen + " 0-6", kKeyword + " 8-13"}},
        {"two comments on a line", "/*a*/ 1 /*b*/", {kGreen + " 0-4", kNumber + " 6-6", kGreen + " 8-12"}},
    };
    for (const LineCase& c : cases) {
        const QList<QStringList> blocks = highlight(c.text);
        ASSERT_EQ(blocks.size(), 1) << c.name;
        EXPECT_EQ(blocks[0], c.expected) << c.name;
    }
}

TEST_F(SqlHighlighterTest, UnclosedCommentRunsOnUntilItIsClosed)
{
    // Five blocks, the third of them empty: the open comment has to be carried across a block that
    // has no text to colour.
    const QList<QStringList> blocks = highlight(QStringLiteral("select /* open\nselect 1\n\nstill */ select\n1"));
    ASSERT_EQ(blocks.size(), 5);
    EXPECT_EQ(blocks[0], QStringList({kKeyword + " 0-5", kGreen + " 7-13"}));
    EXPECT_EQ(blocks[1], QStringList({kGreen + " 0-7"}));
    EXPECT_EQ(blocks[2], QStringList());
    EXPECT_EQ(blocks[3], QStringList({kGreen + " 0-7", kKeyword + " 9-14"}));
    EXPECT_EQ(blocks[4], QStringList({kNumber + " 0-0"}));

    QList<int> states;
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
        states.append(b.userState());
    // State 1 marks a block that ends inside a comment, 0 one that does not. The empty block must
    // pass the 1 on, and the fourth has 0 because it closes the comment, although it starts inside
    // it.
    EXPECT_EQ(states, QList<int>({1, 1, 1, 0, 0}));
}

TEST_F(SqlHighlighterTest, ClosingACommentRecolorsTheFollowingBlocks)
{
    highlight(QStringLiteral("/* a\nselect\nselect"));
    EXPECT_EQ(runs(document->findBlockByNumber(2)), QStringList({kGreen + " 0-5"}));
    QTextCursor cursor(document->findBlockByNumber(0));
    cursor.movePosition(QTextCursor::EndOfBlock);
    // Only the first block is edited. Its end state goes from 1 to 0, and QSyntaxHighlighter
    // carries on into the following blocks when a block's state changes, which is what recolours
    // both selects.
    cursor.insertText(QStringLiteral(" */"));
    EXPECT_EQ(runs(document->findBlockByNumber(0)), QStringList({kGreen + " 0-6"}));
    EXPECT_EQ(runs(document->findBlockByNumber(1)), QStringList({kKeyword + " 0-5"}));
    EXPECT_EQ(runs(document->findBlockByNumber(2)), QStringList({kKeyword + " 0-5"}));
}

TEST_F(SqlHighlighterTest, ConstructionWritesTheDefaultsInUse)
{
    // The text is empty because constructing the highlighter is enough to write the settings.
    highlight(QString());
    auto s = sqlSyntaxSettings();
    EXPECT_EQ(s->value("number/color").toString(), kNumber);
    EXPECT_EQ(s->value("keyword/color").toString(), kKeyword);
    EXPECT_EQ(s->value("operator/color").toString(), kOperator);
    EXPECT_EQ(s->value("data_type/color").toString(), kDataType);
    EXPECT_EQ(s->value("function/color").toString(), kFunction);
    EXPECT_EQ(s->value("quotation/color").toString(), kGreen);
    EXPECT_EQ(s->value("singleline_comment/color").toString(), kGreen);
    EXPECT_EQ(s->value("multiline_comment/color").toString(), kGreen);

    const QStringList keywords = s->value("keyword/list").toStringList();
    // The sizes count duplicates, so a list must be stored as it is, without removing repeats:
    // "loop" is there twice, as is "-" among the operators.
    ASSERT_EQ(keywords.size(), 193);
    EXPECT_EQ(keywords.first(), QStringLiteral("accessible"));
    EXPECT_EQ(keywords.count(QStringLiteral("loop")), 2);
    EXPECT_EQ(keywords.last(), QStringLiteral("contains"));

    const QStringList operators = s->value("operator/list").toStringList();
    ASSERT_EQ(operators.size(), 38);
    // Entries are pieces of regular expressions, so the pipe and the caret are stored with a
    // backslash in front.
    EXPECT_EQ(operators.mid(0, 8), QStringList({"and", "&&", "between", "binary", "&", "\\|", "\\^", "/"}));
    EXPECT_EQ(operators.count(QStringLiteral("-")), 2);
    EXPECT_EQ(operators.last(), QStringLiteral("xor"));

    const QStringList types = s->value("data_type/list").toStringList();
    ASSERT_EQ(types.size(), 45);
    EXPECT_EQ(types.first(), QStringLiteral("bigint"));
    EXPECT_EQ(types.last(), QStringLiteral("timestamp"));

    const QStringList functions = s->value("function/list").toStringList();
    ASSERT_EQ(functions.size(), 203);
    EXPECT_EQ(functions.first(), QStringLiteral("abs"));
    EXPECT_TRUE(functions.contains(QStringLiteral("procedure analyse")));
    EXPECT_EQ(functions.last(), QStringLiteral("yearweek"));
}

TEST_F(SqlHighlighterTest, StoredValuesOverrideTheDefaultsAndAreWrittenBackUnchanged)
{
    {
        // The inner block ends the settings object's life, after an explicit sync, before the
        // highlighter reads the same settings.
        auto s = sqlSyntaxSettings();
        s->setValue("keyword/color", "#123456");
        s->setValue("keyword/list", QStringList({"foo", "bar"}));
        s->setValue("operator/list", QStringList({"~~"}));
        s->setValue("number/color", "#abcdef");
        s->sync();
    }
    const QList<QStringList> blocks = highlight(QStringLiteral("foo select bar 7 a~~b"));
    // A stored list replaces the default one as a whole, so "select" at 4-9 stays without colour.
    // The operator colour was not stored, so "~~" at 18-19 takes the default.
    EXPECT_EQ(blocks[0], QStringList({"#123456 0-2", "#123456 11-13", "#abcdef 15-15", kOperator + " 18-19"}));

    // The first round reads what the construction above wrote, the second what a further
    // construction wrote after reading those values, so a change that creeps in on rewriting would
    // show.
    for (int round = 0; round < 2; ++round) {
        auto s = sqlSyntaxSettings();
        EXPECT_EQ(s->value("keyword/color").toString(), QStringLiteral("#123456"));
        EXPECT_EQ(s->value("keyword/list").toStringList(), QStringList({"foo", "bar"}));
        EXPECT_EQ(s->value("operator/list").toStringList(), QStringList({"~~"}));
        EXPECT_EQ(s->value("number/color").toString(), QStringLiteral("#abcdef"));
        EXPECT_EQ(s->value("function/color").toString(), kFunction);
        highlight(QString()); // the next construction writes them again
    }
}

TEST_F(SqlHighlighterTest, EntriesThatMatchNothingOrDoNotParseLeaveTheRestWorking)
{
    {
        auto s = sqlSyntaxSettings();
        // "" and "x*" give patterns that match the empty string; "(" does not parse.
        s->setValue("keyword/list", QStringList({"", "x*", "(", "sel"}));
        s->setValue("function/color", "no such colour");
        s->sync();
    }
    // "x*" first matches nothing at position 0, so the search has to step past empty matches to
    // reach "xx" at 4-5. The entry that does not parse must not stop "sel", which comes after it
    // in the list.
    const QList<QStringList> blocks = highlight(QStringLiteral("sel xx count( a"));
    EXPECT_EQ(blocks[0], QStringList({kKeyword + " 0-2", kKeyword + " 4-5", kFunction + " 7-11"}));
    auto s = sqlSyntaxSettings();
    // The list is written back with its unusable entries, whereas the colour that cannot be read
    // is replaced by the default.
    EXPECT_EQ(s->value("keyword/list").toStringList(), QStringList({"", "x*", "(", "sel"}));
    EXPECT_EQ(s->value("function/color").toString(), kFunction);
}

} // namespace
