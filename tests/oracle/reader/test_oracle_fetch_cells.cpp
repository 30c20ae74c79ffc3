// The reader's column mapping and the cells it builds in place from fetched
// values, without a database.
#include "oracle/reader/fetch_cells.h"
#include "oracle/reader/fetch_columns.h"

#include "common/cells.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <vector>

// These tests follow a fetched column from its mapping to its finished cells, with plain memory in
// place of a fetch. The first checks which kind, value size and external type a column gets. The
// others place raw values in buffers, let the fetchcells functions build cells from them, and read
// the cells back with cells::textCellToString, so header and text are checked together.
TEST(FetchMapping, KindsByTypeAndSettings)
{
    struct Case {
        int type, size;
        bool newMode, numIsFloat;
        int dateFormat;
        FetchKind kind;
        uint32_t valueSize;
        int external;
    };
    // The settings change the result by type. Type 2 is Text in new mode unless numIsFloat is set,
    // and Number in old mode, while type 101 goes the other way: Number in new mode, Text in old.
    // A dateFormat of 1 turns type 12 into Date but leaves type 187 a DateTime.
    const Case cases[] = {
        {2, 22, true, false, 0, FetchKind::Text, 92, 5},
        {2, 22, true, true, 0, FetchKind::Number, 8, 22},
        {2, 22, false, false, 0, FetchKind::Number, 8, 22},
        {101, 8, true, false, 0, FetchKind::Number, 8, 22},
        {101, 8, false, false, 0, FetchKind::Text, 36, 5},
        {100, 4, true, false, 0, FetchKind::Number, 8, 22},
        {12, 7, true, false, 0, FetchKind::DateTime, 7, 12},
        {12, 7, true, false, 1, FetchKind::Date, 7, 12},
        {187, 11, true, false, 1, FetchKind::DateTime, 7, 12},
        {188, 13, true, false, 0, FetchKind::DateTime, 7, 12},
        {23, 5, true, false, 0, FetchKind::Raw, 12, 23},
        {1, 10, true, false, 0, FetchKind::Text, 44, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " newMode " << c.newMode);
        const FetchMapping m = mapFetchColumn(oci::ub2(c.type), oci::ub2(c.size), c.newMode, c.numIsFloat, c.dateFormat);
        EXPECT_EQ(int(m.kind), int(c.kind));
        EXPECT_EQ(m.valueSize, c.valueSize);
        EXPECT_EQ(m.externalType, c.external);
    }
}

namespace {

// Two rows of a text column as the fetch leaves them.
struct TextSlots {
    // Four bytes lie before row 0, so its header has room too. With a valueSize of 1024, row 0
    // starts at offset 4 and row 1 at 1028. The 0x55 filling keeps unwritten bytes from passing as
    // zeros.
    explicit TextSlots(uint32_t valueSize) : valueSize(valueSize), memory(4 + 2 * valueSize, char(0x55)) {}
    char* value(int row) { return memory.data() + 4 + row * valueSize; }
    // Copies the UTF-16 units without a terminator and returns their length in bytes, so "x" gives
    // 2. The size is not checked: the value must fit in valueSize bytes.
    uint32_t put(int row, const QString& s)
    {
        std::memcpy(value(row), s.utf16(), 2 * size_t(s.size()));
        return uint32_t(2 * s.size());
    }
    uint32_t valueSize;
    std::vector<char> memory;
};

} // namespace

TEST(FetchCells, TextCellsAreBuiltInPlaceWithTrim)
{
    struct Case {
        QString value;
        bool trim;
        QString text;
    };
    // Trimming takes tabs as well as spaces but keeps inner blanks, and a value of blanks becomes
    // empty. The trailing null character is dropped even with trim off. The longest value takes
    // 400 of the 1024 bytes, far from the end of its slot.
    const Case cases[] = {
        {"  a b\t", true, "a b"},
        {"  a b\t", false, "  a b\t"},
        {"   ", true, ""},
        {QString("x") + QChar(0), false, "x"},
        {QString::fromUcs4(U" \U0001F600 "), true, QString::fromUcs4(U"\U0001F600")},
        {QString(200, 'z'), true, QString(200, 'z')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        TextSlots area(1024);
        // Row 1 writes its header into the end of row 0's slot.
        const uint32_t bytes = area.put(1, c.value);
        const char* cell = fetchcells::textCell(area.value(1), bytes, area.valueSize, c.trim);
        EXPECT_EQ(cells::textCellToString(cell), c.text);
        const uint32_t first = area.put(0, c.value);
        EXPECT_EQ(cells::textCellToString(fetchcells::textCell(area.value(0), first, area.valueSize, c.trim)), c.text);
    }
}

TEST(FetchCells, DatesAndRaw)
{
    FetchColumn columns[2];
    columns[0].map = {FetchKind::DateTime, 7, 12};
    columns[1].map = {FetchKind::Date, 7, 12};
    FetchMemory memory;
    ASSERT_TRUE(allocateFetchMemory(columns, 2, 4, &memory));
    // Oracle's seven-byte date stores century and year plus 100, and hour, minute and second plus
    // 1: 120 and 123 give 2023, and 24, 60, 60 give 23:59:59.
    const unsigned char date[7] = {120, 123, 12, 31, 24, 60, 60};
    EXPECT_EQ(cells::textCellToString(fetchcells::dateCell(columns[0].dateCell, date, true)), "20231231 23:59:59");
    EXPECT_EQ(cells::textCellToString(fetchcells::dateCell(columns[1].dateCell, date, false)), "20231231");

    std::vector<char> raw(4 * 12 + 4);
    char* cursor = raw.data();
    const unsigned char bytes[2] = {0x0A, 0xFF};
    EXPECT_EQ(cells::textCellToString(fetchcells::rawCell(&cursor, bytes, 2)), "0AFF");
    // Two bytes become four hex digits, 8 bytes in UTF-16, which with a 4-byte header moves the
    // cursor by 12. The next cell starts there.
    EXPECT_EQ(cursor, raw.data() + 12);
    EXPECT_EQ(cells::textCellToString(fetchcells::rawCell(&cursor, bytes, 0)), "");
}
