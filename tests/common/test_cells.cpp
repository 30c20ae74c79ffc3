#include "common/cells.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>
#include <cstring>

namespace {

TEST(CellConstants, BytesOfTheSharedCells)
{
    EXPECT_EQ(static_cast<unsigned char>(cells::kNullText[0]), 0x80);
    EXPECT_EQ(static_cast<unsigned char>(cells::kEmptyText[0]), 0x81);
    EXPECT_TRUE(cells::isNullNumber(cells::kNullNumber));
    EXPECT_TRUE(cells::isNullInteger(cells::kNullInteger));
    EXPECT_TRUE(cells::textCellToString(cells::kNullText).isNull());
    QString empty = cells::textCellToString(cells::kEmptyText);
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(empty.isEmpty());
}

TEST(StatusCells, WordsOfEachWriter)
{
    auto words = [](const cells::StatusTable& t) {
        QStringList list;
        for (int i = 0; i < t.count; ++i)
            list << cells::textCellToString(t.cell(i));
        return list;
    };
    EXPECT_EQ(words(cells::clickHouseStatus()), (QStringList{"OK", "ERROR", "SKIPPED"}));
    EXPECT_EQ(words(cells::oracleStatus()),
              (QStringList{"OK", "ERROR", "SKIPPED", "TOO_LONG", "NO_CHANGE", "NULL_KEY"}));
    EXPECT_EQ(words(cells::postgresStatus()),
              (QStringList{"OK", "ERROR", "SKIPPED", "TOO_LONG", "NO_STATUS", "NOT_FOUND"}));
    EXPECT_EQ(QByteArray(cells::postgresStatus().cell(0), 5).toHex(), QByteArray("834f004b00"));
}

TEST(TextCells, UnalignedCellsOfAnyLength)
{
    QString text = QString::fromUtf8("a\xf0\x9f\x98\x80z"); // surrogate pair in the middle
    text += QString(200, QChar('x'));
    QByteArray memory(1 + 3 + 2 * text.size(), '\0');
    char* cell = memory.data() + 1; // odd address
    cells::writeTextCell(cell, text.constData(), uint32_t(text.size()));
    EXPECT_EQ(cells::cellSize(cells::Kind::Text, cell), size_t(2 + 2 * text.size()));
    EXPECT_EQ(cells::textCellToString(cell), text);
}

TEST(TextCells, TooLongTextIsRefusedBeforeAnythingIsWritten)
{
    char memory[4] = {1, 2, 3, 4};
    const QChar unit('a');
    EXPECT_EQ(cells::writeTextCell(memory, &unit, 268435455u), nullptr);
    EXPECT_EQ(QByteArray(memory, 4).toHex(), QByteArray("01020304"));
}

} // namespace
