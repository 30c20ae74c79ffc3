#include "common/column_names.h"
#include "host/main_ui.h"

#include <gtest/gtest.h>

#include <QVector>

namespace {

struct Captured {
    QVector<QPair<int, QString>> lines;
    Captured()
    {
        MainUI::setLogSink([this](int level, const QString& text) { lines.append({level, text}); });
    }
    ~Captured() { MainUI::setLogSink(nullptr); }
};

TEST(QuoteIdentifier, DoublesEmbeddedQuotes)
{
    EXPECT_EQ(quoteIdentifier("a\"b"), QString("\"a\"\"b\""));
    EXPECT_EQ(quoteIdentifier("a\"b").size(), 6);
    EXPECT_EQ(quoteIdentifier(""), QString("\"\""));
    EXPECT_EQ(quoteIdentifier("Name With Space"), QString("\"Name With Space\""));
}

TEST(CheckColumnNames, StrangeCharactersRejectedUnlessAllowed)
{
    const QString strange[] = {"a b", "a-b", "a'b", "a\"b"};
    for (const QString& name : strange) {
        Captured log;
        EXPECT_TRUE(checkColumnNames(false, {"ok", name, "key"})) << name.toStdString();
        ASSERT_EQ(log.lines.size(), 1);
        EXPECT_EQ(log.lines[0].first, 1);
        EXPECT_EQ(log.lines[0].second,
                  QString("ERROR: column name '%1' contains a ' ','-',''','\"' char.\n").arg(name));
        Captured allowed;
        EXPECT_FALSE(checkColumnNames(true, {"ok", name}));
        EXPECT_TRUE(allowed.lines.isEmpty());
    }
}

TEST(CheckColumnNames, KeyRejectedInAnyCaseEvenWhenStrangeAllowed)
{
    for (const QString& name : {QString("key"), QString("KEY"), QString("Key")}) {
        for (bool allow : {false, true}) {
            Captured log;
            EXPECT_TRUE(checkColumnNames(allow, {"a", name}));
            ASSERT_EQ(log.lines.size(), 1);
            EXPECT_EQ(log.lines[0].second, QString("ERROR: one column is named 'key'.\n"));
        }
    }
    Captured log;
    EXPECT_FALSE(checkColumnNames(false, {"keys", "monkey", "a_b"}));
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST(CheckColumnNames, StopsAtTheFirstBadName)
{
    Captured log;
    EXPECT_TRUE(checkColumnNames(false, {"first bad", "second bad", "key"}));
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].second.contains("first bad"));
}

} // namespace
