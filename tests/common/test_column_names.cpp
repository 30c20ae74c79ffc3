#include "common/column_names.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QVector>

namespace {

TEST(QuoteIdentifier, DoublesEmbeddedQuotes)
{
    EXPECT_EQ(quoteIdentifier("a\"b"), QString("\"a\"\"b\""));
    EXPECT_EQ(quoteIdentifier("a\"b").size(), 6);
    EXPECT_EQ(quoteIdentifier(""), QString("\"\""));
    EXPECT_EQ(quoteIdentifier("Name With Space"), QString("\"Name With Space\""));
}

TEST(AcceptColumnNames, StrangeCharactersRejectedUnlessAllowed)
{
    const QString strange[] = {"a b", "a-b", "a'b", "a\"b"};
    for (const QString& name : strange) {
        LogCapture log;
        EXPECT_FALSE(acceptColumnNames(false, {"ok", name, "key"})) << name.toStdString();
        ASSERT_EQ(log.lines.size(), 1);
        EXPECT_EQ(log.lines[0].level, 1);
        EXPECT_EQ(log.lines[0].text,
                  QString("ERROR: column name '%1' contains a ' ','-',''','\"' char.\n").arg(name));
        LogCapture allowed;
        EXPECT_TRUE(acceptColumnNames(true, {"ok", name}));
        EXPECT_TRUE(allowed.lines.isEmpty());
    }
}

TEST(AcceptColumnNames, KeyRejectedInAnyCaseEvenWhenStrangeAllowed)
{
    for (const QString& name : {QString("key"), QString("KEY"), QString("Key")}) {
        for (bool allow : {false, true}) {
            LogCapture log;
            EXPECT_FALSE(acceptColumnNames(allow, {"a", name}));
            ASSERT_EQ(log.lines.size(), 1);
            EXPECT_EQ(log.lines[0].text, QString("ERROR: one column is named 'key'.\n"));
        }
    }
    LogCapture log;
    EXPECT_TRUE(acceptColumnNames(false, {"keys", "monkey", "a_b"}));
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST(AcceptColumnNames, StopsAtTheFirstBadName)
{
    LogCapture log;
    EXPECT_FALSE(acceptColumnNames(false, {"first bad", "second bad", "key"}));
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].text.contains("first bad"));
}

} // namespace
