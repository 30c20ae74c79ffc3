// Code units of text cells: written and read at any address, cells built
// around units already in place, and the size bound every writer meets.
#include "host/text_cell.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <vector>

namespace {

struct CodePointCase {
    const char* what;
    std::vector<uint32_t> codePoints;
    std::vector<uint16_t> units;
    QByteArray bytes; // the cell, header first
};

TEST(TextCell, CellsBuiltFromCodePointsAtAnOddAddress)
{
    const CodePointCase cases[] = {
        {"empty text", {}, {}, QByteArray::fromHex("81")},
        {"ascii", {'O', 'K'}, {'O', 'K'}, QByteArray::fromHex("834f004b00")},
        {"last unit of the basic plane", {0xFFFF}, {0xFFFF}, QByteArray::fromHex("82ffff")},
        {"first supplementary character", {0x10000}, {0xD800, 0xDC00}, QByteArray::fromHex("8300d800dc")},
        {"emoji between letters", {'a', 0x1F600, 'z'}, {'a', 0xD83D, 0xDE00, 'z'},
         QByteArray::fromHex("8561003dd800de7a00")},
        {"highest code point", {0x10FFFF}, {0xDBFF, 0xDFFF}, QByteArray::fromHex("83ffdbffdf")},
    };
    for (const CodePointCase& c : cases) {
        SCOPED_TRACE(c.what);
        // One byte to make the address odd, four for the longest header, up to four per code point
        // (two units of two bytes) and one to spare.
        std::vector<char> memory(1 + 4 + 4 * c.codePoints.size() + 1, '\x55');
        char* units = memory.data() + 1 + 4; // odd, with room for any header
        char* out = units;
        // putCodePoint moves out past the units written. 0x1F600 lies 0xF600 above 0x10000; its
        // upper ten bits give D83D and its lower ten DE00, each stored low byte first.
        for (uint32_t cp : c.codePoints)
            cells::putCodePoint(out, cp);
        // The header goes directly in front of the units, so the cell starts where the header's
        // size requires and the units are not moved.
        char* cell = cells::textCellBefore(units, size_t(out - units) / 2);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(QByteArray(cell, int(out - cell)).toHex(), c.bytes.toHex());
        EXPECT_EQ(cells::cellSize(cells::Kind::Text, cell), size_t(c.bytes.size()));

        const char* read;
        uint32_t count;
        ASSERT_TRUE(cells::textOf(cell, &read, &count));
        // textOf returns the place of the units, not a copy.
        EXPECT_EQ(read, units);
        // Read through unitAt, as a uint16_t pointer to an odd address would be misaligned.
        std::vector<uint16_t> back;
        for (uint32_t i = 0; i < count; ++i)
            back.push_back(cells::unitAt(read, i));
        EXPECT_EQ(back, c.units);
    }
}

TEST(TextCell, HeaderTakesOnlyTheBytesItNeedsBeforeTheUnits)
{
    struct Case {
        const char* what;
        uint32_t units;
        int headerBytes;
    };
    // The header holds units + 1: 125 units give 126, the largest one-byte value, while 126 give
    // 127 and 16255 give 16256, the first values of two and three bytes.
    const Case cases[] = {
        {"125 units: one byte", 125, 1},
        {"126 units: two bytes", 126, 2},
        {"16255 units: three bytes", 16255, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> memory(4 + 2 * size_t(c.units), '\x55');
        char* units = memory.data() + 4;
        char* cell = cells::textCellBefore(units, c.units);
        ASSERT_EQ(cell, units - c.headerBytes);
        // The bytes before the header are not touched.
        for (char* p = memory.data(); p < cell; ++p)
            EXPECT_EQ(*p, '\x55');
        EXPECT_EQ(cells::textCellSize(c.units), size_t(c.headerBytes) + 2 * c.units);
    }
}

TEST(TextCell, TextsBeyondOneCellAreRefusedWithNothingWritten)
{
    char memory[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // 2^32 would become 0 if the count were cut to 32 bits.
    const uint64_t tooMany[] = {cells::kMaxTextUnits + 1, uint64_t(1) << 32};
    for (uint64_t count : tooMany) {
        SCOPED_TRACE(count);
        EXPECT_EQ(cells::textCellBefore(memory + 4, count), nullptr);
        // The source has just eight bytes, so the refusal has to come before any unit is read.
        EXPECT_EQ(cells::writeTextCell(memory, memory, count), nullptr);
        EXPECT_EQ(QByteArray(memory, 8).toHex(), QByteArray("0102030405060708"));
    }
}

} // namespace
