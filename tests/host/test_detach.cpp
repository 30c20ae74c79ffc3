// Copies of texts handed to another thread.
#include "host/detach.h"

#include <gtest/gtest.h>

namespace {

TEST(Detach, GivesAnUnsharedEqualCopy)
{
    const QString text = QStringLiteral("shared text");
    const QString copy = text; // implicitly shared
    ASSERT_EQ(copy.constData(), text.constData());
    const QString detached = detach(text);
    EXPECT_EQ(detached, text);
    // constData() does not itself detach a QString, so comparing the two pointers shows whether
    // the characters are shared.
    EXPECT_NE(detached.constData(), text.constData());
    // Null and empty stay distinct through the copy.
    EXPECT_TRUE(detach(QString()).isNull());
    EXPECT_TRUE(detach(QString("")).isEmpty());
    EXPECT_FALSE(detach(QString("")).isNull());
}

} // namespace
