/*
 * Follows cells through the memory that holds rows. RowBuffer hands out raw memory and takes it
 * all back at once on reset; BufferWriter, initialised with a OneRow that gives the column types,
 * packs a row's cells into one run of bytes and later yields pointers to them; OneRow turns cells
 * into text. Cells are passed as plain char pointers, so the types set on the OneRow have to match
 * what the pointers lead to.
 */
#include "common/cells.h"
#include "host/buffer_writer.h"
#include "host/one_row.h"
#include "host/row_buffer.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <cstring>

namespace {

TEST(RowBuffer, AllocationsStayDistinctAcrossBlocksAndOversizedRequests)
{
    RowBuffer buffer(64);
    QVector<char*> blocks;
    // With 64 given to the constructor, 64 just matches it, 65 and 200 exceed it, and 10, 50 and
    // 60 do not fit in it together. Each allocation is filled with its own size, and since the
    // sizes differ, an overlap shows up once all are made.
    for (int size : {10, 50, 60, 200, 1, 64, 65}) {
        char* p = buffer.alloc(size_t(size));
        ASSERT_NE(p, nullptr);
        std::memset(p, size, size_t(size));
        blocks.append(p);
    }
    int sizes[] = {10, 50, 60, 200, 1, 64, 65};
    for (int i = 0; i < blocks.size(); ++i)
        for (int j = 0; j < sizes[i]; ++j)
            ASSERT_EQ(blocks[i][j], char(sizes[i])) << "allocation " << i << " overwritten";
    buffer.reset();
    // After a reset the memory is handed out again from the start.
    EXPECT_EQ(buffer.alloc(10), blocks[0]);
    buffer.deepReset(0);
    EXPECT_NE(buffer.alloc(10), nullptr);
}

TEST(RowBuffer, PoisonOnResetMarksFreedCells)
{
    RowBuffer::setPoisonOnReset(true);
    RowBuffer buffer(32);
    char* p = buffer.alloc(5);
    std::memcpy(p, "hello", 5);
    buffer.reset();
    EXPECT_EQ(static_cast<unsigned char>(p[0]), RowBuffer::kPoisonByte);
    EXPECT_EQ(static_cast<unsigned char>(p[4]), RowBuffer::kPoisonByte);
    // The switch is static and would otherwise affect the buffers of later tests.
    RowBuffer::setPoisonOnReset(false);
}

TEST(BufferWriter, RowsOfEveryKindReadBackIntact)
{
    OneRow shape;
    shape.setNumberOfColumns(4);
    shape.setMetaType(1, MetaInfo(70, -1));
    shape.setMetaType(2, MetaInfo(75, -1));
    BufferWriter writer;
    writer.init(&shape);

    QString longText(300, QChar(0x263A));
    // 300 units make L = 301, which takes a two-byte header.
    char textCell[2 + 2 * 300];
    cells::writeTextCell(textCell, longText.constData(), uint32_t(longText.size()));
    // -0.0 equals 0.0 in a comparison of doubles, so the cells are compared as bytes below.
    double d = -0.0;
    char numberCell[8];
    std::memcpy(numberCell, &d, 8);
    uint32_t i = 7;
    char integerCell[4];
    std::memcpy(integerCell, &i, 4);

    const char* rows[2][4] = {{textCell, numberCell, integerCell, cells::kNullText},
                              {cells::kEmptyText, cells::kNullNumber, cells::kNullInteger, textCell}};
    QByteArray memory;
    for (auto& row : rows) {
        // memRowSize has to match what is written exactly: the end pointer is checked against it,
        // and the rows are joined without gaps.
        QByteArray bytes(int(writer.memRowSize(row)), '\0');
        char* end = writer.writeInBufferDefault(bytes.data(), row);
        EXPECT_EQ(end, bytes.data() + bytes.size());
        memory += bytes;
    }
    char* cursor = memory.data();
    for (auto& row : rows) {
        char* back[4];
        cursor = writer.readFromBuffer(cursor, back);
        EXPECT_EQ(cells::textCellToString(back[0]), cells::textCellToString(row[0]));
        EXPECT_EQ(QByteArray(back[1], 8), QByteArray(row[1], 8));
        EXPECT_EQ(QByteArray(back[2], 4), QByteArray(row[2], 4));
        EXPECT_EQ(cells::textCellToString(back[3]), cells::textCellToString(row[3]));
        // The cells read back point into the packed memory, so they last no longer than it does.
        EXPECT_TRUE(back[0] >= memory.data() && back[3] < memory.data() + memory.size());
    }
    EXPECT_EQ(cursor, memory.data() + memory.size());
}

TEST(OneRow, TextOfCellsForTheHost)
{
    OneRow row;
    row.setNumberOfColumns(3);
    row.setMetaType(1, MetaInfo(70, -1));
    row.setMetaType(2, MetaInfo(75, -1));
    double d = 0.1;
    uint32_t i = 42;
    char n[8], k[4];
    std::memcpy(n, &d, 8);
    std::memcpy(k, &i, 4);
    // The row is given pointers, so n and k have to outlive the calls to col.
    char** cellArray = row.getAllColForWrite();
    cellArray[0] = cells::emptyText();
    cellArray[1] = n;
    cellArray[2] = k;
    QString scratch;
    EXPECT_EQ(row.col(0, scratch), QString(""));
    EXPECT_EQ(row.col(1, scratch), QString("0.1"));
    EXPECT_EQ(row.col(2, scratch), QString("42"));
    EXPECT_EQ(row.getIndexOfColumn("missing"), -1);
}

} // namespace
