// The writers' store of held rows: rows come back cell for cell and in order
// across chunks (one larger than a chunk among them), with their own status
// or the block's, and their chunks go back to the pool for the next block.
#include "cell_bytes.h"
#include "common/cells.h"
#include "common/held_rows.h"
#include "host/buffer_writer.h"
#include "host/one_row.h"
#include "host/row_buffer.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QVector>
#include <cstring>
#include <vector>

namespace {

QByteArray bytesOf(const char* cell, cells::Kind kind)
{
    return QByteArray(cell, int(cells::cellSize(kind, cell)));
}

const cells::Kind kKinds[3] = {cells::Kind::Integer, cells::Kind::Text, cells::Kind::Number};

// Rows of an integer, a text and a number column, kept as their bytes; the
// store is given copies that are overwritten after each add, so that only
// its own copy can come back.
class HeldRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapeRow.setNumberOfColumns(3);
        shapeRow.setMetaType(0, MetaInfo(cells::kIntegerMeta, -1));
        shapeRow.setMetaType(2, MetaInfo(cells::kNumberMeta, -1));
        shape.init(&shapeRow);
    }

    void addRow(HeldRows& held, const QVector<QByteArray>& row, int status = HeldRows::kNoStatus)
    {
        QVector<QByteArray> scratch = row;
        char* cellArray[3];
        for (int c = 0; c < 3; ++c)
            cellArray[c] = scratch[c].data();
        ASSERT_TRUE(held.add(shape, cellArray, status));
        for (QByteArray& b : scratch)
            b.fill('\xAA');
        sent.append(row);
    }

    // Every row in order, cell for cell, with its status.
    void expectRows(HeldRows& held, const QVector<int>& statuses)
    {
        char* cellArray[3];
        int status = -2;
        for (int i = 0; i < sent.size(); ++i) {
            ASSERT_FALSE(held.atEnd()) << "row " << i;
            ASSERT_TRUE(held.next(shape, cellArray, &status)) << "row " << i;
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(bytesOf(cellArray[c], kKinds[c]), sent[i][c]) << "row " << i << ", column " << c;
            ASSERT_EQ(status, statuses.value(i)) << "row " << i;
        }
        EXPECT_TRUE(held.atEnd());
        EXPECT_FALSE(held.next(shape, cellArray, &status));
    }

    OneRow shapeRow;
    BufferWriter shape;
    HeldRowPool pool;
    QVector<QVector<QByteArray>> sent;
};

TEST_F(HeldRowsTest, RowsComeBackCellForCellAcrossChunks)
{
    // Small rows by the thousand, NULLs of every kind, empty texts, and one
    // row larger than a whole chunk.
    HeldRows held(pool);
    for (int i = 0; i < 4000; ++i) {
        const QByteArray name = i % 11 == 0  ? QByteArray(cells::kNullText, 1)
                                : i % 13 == 0 ? QByteArray(cells::kEmptyText, 1)
                                              : textCell(QString(1 + i % 700, QChar(0x41 + i % 26)) + QChar(0x20AC));
        addRow(held, {i % 17 == 0 ? QByteArray(cells::kNullInteger, 4) : integerCell(uint32_t(i)), name,
                      i % 5 == 0 ? QByteArray(cells::kNullNumber, 8) : numberCell(i / 7.0)});
        if (i == 2500)
            addRow(held, {integerCell(99999), textCell(QString(1300000, QChar(0xE9))), numberCell(-1)});
    }
    ASSERT_GT(held.bytes(), 2 * HeldRowPool::kChunkBytes) << "the rows fill more than one chunk";
    EXPECT_EQ(held.count(), sent.size());
    expectRows(held, QVector<int>(sent.size(), 0));
    // Passed on again from the start.
    held.rewind();
    expectRows(held, QVector<int>(sent.size(), 0));
}

TEST_F(HeldRowsTest, OwnStatusOrTheBlocks)
{
    HeldRows held(pool);
    held.firstRow = 100;
    for (int i = 0; i < 8; ++i)
        addRow(held, {integerCell(uint32_t(i)), textCell(QString::number(i)), numberCell(i)}, i == 1 ? 2 : -1);
    held.setLastStatus(3); // row 7

    std::vector<HeldRows::Pending> pending;
    held.pending(shape, &pending);
    ASSERT_EQ(pending.size(), 6u);
    const qint64 numbers[6] = {100, 102, 103, 104, 105, 106};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(pending[size_t(k)].number, numbers[k]);
        char* cellArray[3];
        HeldRows::cellsOf(shape, pending[size_t(k)].row, cellArray);
        EXPECT_EQ(bytesOf(cellArray[1], cells::Kind::Text), sent[int(numbers[k] - 100)][1]);
    }
    HeldRows::setStatus(pending[1].row, 5); // row 2
    const int batch[2] = {4, 1};
    held.assignStatuses(shape, batch, 2); // rows 0 and 3: the first two still without one
    held.blockStatus = 1;
    expectRows(held, {4, 2, 5, 1, 1, 1, 1, 3});

    held.setPendingStatus(shape, 0); // rows 4 to 6
    held.rewind();
    held.blockStatus = 5;
    expectRows(held, {4, 2, 5, 1, 0, 0, 0, 3});
    held.pending(shape, &pending);
    EXPECT_TRUE(pending.empty());
}

TEST_F(HeldRowsTest, ChunksGoBackToThePoolForTheNextBlock)
{
    HeldRows a(pool);
    HeldRows b(pool);
    addRow(a, {integerCell(1), textCell(QStringLiteral("first block")), numberCell(1)});
    char* cellArray[3];
    int status;
    ASSERT_TRUE(a.next(shape, cellArray, &status));
    char* const firstChunkCell = cellArray[0];
    a.blockStatus = 1;
    a.firstRow = 7;
    a.spent = true;

    // Cleared when all its rows were passed on: the next block takes its chunk.
    a.clear();
    EXPECT_EQ(a.count(), 0);
    EXPECT_EQ(a.bytes(), 0u);
    EXPECT_EQ(a.blockStatus, 0);
    EXPECT_EQ(a.firstRow, 0);
    EXPECT_FALSE(a.spent);
    EXPECT_TRUE(a.atEnd());
    sent.clear();
    addRow(b, {integerCell(2), QByteArray(cells::kEmptyText, 1), numberCell(2)});
    ASSERT_TRUE(b.next(shape, cellArray, &status));
    EXPECT_EQ(cellArray[0], firstChunkCell) << "a chunk given back is used again";
    b.rewind();
    expectRows(b, {0});

    // A spent store empties itself when the next row comes.
    b.spent = true;
    sent.clear();
    addRow(b, {integerCell(3), textCell(QStringLiteral("x")), numberCell(3)});
    EXPECT_EQ(b.count(), 1);
    b.rewind();
    expectRows(b, {0});
}

TEST_F(HeldRowsTest, CellsKeptPastClearingShowUpAsPoison)
{
    HeldRows held(pool);
    addRow(held, {integerCell(1), textCell(QStringLiteral("kept too long")), numberCell(1)});
    char* cellArray[3];
    int status;
    ASSERT_TRUE(held.next(shape, cellArray, &status));
    RowBuffer::setPoisonOnReset(true);
    held.clear();
    RowBuffer::setPoisonOnReset(false);
    EXPECT_EQ(QByteArray(cellArray[0], 4), QByteArray(4, char(RowBuffer::kPoisonByte)));
    EXPECT_EQ(QByteArray(cellArray[1], 3), QByteArray(3, char(RowBuffer::kPoisonByte)));
}

TEST(HeldRowsShape, RowsWithoutColumnsAreCountedAndPassedOn)
{
    OneRow empty;
    BufferWriter shape;
    shape.init(&empty);
    HeldRowPool pool;
    HeldRows held(pool);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(held.add(shape, nullptr, i == 1 ? 2 : -1));
    int status = -2;
    int seen = 0;
    for (; held.next(shape, nullptr, &status); ++seen)
        EXPECT_EQ(status, seen == 1 ? 2 : 0);
    EXPECT_EQ(seen, 3);
}

} // namespace
