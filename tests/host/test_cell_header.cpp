// The byte format of cells: text headers, NULL bit patterns, the size bound.
#include "host/cell_header.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

QByteArray header(uint32_t L)
{
    // Four bytes hold the longest header: each byte carries seven bits of L, so 28 bits fit.
    char bytes[4];
    int n = cells::writeHeader(bytes, L);
    // The length is passed on because a header may contain zero bytes: 128 is written as 00 81.
    return QByteArray(bytes, n);
}

struct HeaderCase {
    uint32_t L;
    QByteArray bytes;
};

TEST(CellHeader, BoundariesWriteTheDocumentedBytes)
{
    // L is cut into groups of seven bits, lowest first, and the high bit marks the last byte: 128
    // gives 00 81. A last byte of ff is avoided in headers shorter than four bytes: 127 would be
    // ff, so it becomes 7f 80, and the one-byte range ends at 126. The fourth byte may be ff, as
    // no fifth one follows.
    const HeaderCase cases[] = {
        {0, QByteArray::fromHex("80")},
        {1, QByteArray::fromHex("81")},
        {126, QByteArray::fromHex("fe")},
        {127, QByteArray::fromHex("7f80")},
        {128, QByteArray::fromHex("0081")},
        {16255, QByteArray::fromHex("7ffe")},
        {16256, QByteArray::fromHex("007f80")},
        {2080767, QByteArray::fromHex("7f7ffe")}, // largest three-byte header
        {2080768, QByteArray::fromHex("00007f80")},
        {(1u << 21) - 1, QByteArray::fromHex("7f7f7f80")},
        {1u << 21, QByteArray::fromHex("00000081")},
        {(1u << 28) - 1, QByteArray::fromHex("7f7f7fff")},
    };
    for (const HeaderCase& c : cases) {
        QByteArray written = header(c.L);
        EXPECT_EQ(written.toHex(), c.bytes.toHex()) << "L=" << c.L;
        EXPECT_EQ(cells::headerSize(c.L), c.bytes.size()) << "L=" << c.L;
        // A start value that no case uses, so a reader that stores nothing is noticed.
        uint32_t back = 12345;
        EXPECT_EQ(cells::readHeader(c.bytes.constData(), &back), c.bytes.size()) << "L=" << c.L;
        EXPECT_EQ(back, c.L);
    }
}

TEST(CellHeader, EveryValueRoundTripsAcrossTheGroupEdges)
{
    // 100 to 163 crosses from one byte to two at 127, 16200 to 16263 from two to three at 16256,
    // and the last range stops at 2^28 - 1.
    for (uint32_t base : {0u, 100u, 16200u, 2080700u, (1u << 21) - 32, (1u << 28) - 64}) {
        for (uint32_t L = base; L < base + 64 && L < (1u << 28); ++L) {
            QByteArray bytes = header(L);
            uint32_t back;
            ASSERT_EQ(cells::readHeader(bytes.constData(), &back), bytes.size());
            ASSERT_EQ(back, L);
        }
    }
}

TEST(CellHeader, ReadersAcceptNonMinimalHeaders)
{
    uint32_t L;
    // The writer gives 127 as 7f 80, yet the single byte ff reads as the same number.
    EXPECT_EQ(cells::readHeader("\xff", &L), 1);
    EXPECT_EQ(L, 127u);
    // A two-byte form of a small value is still read.
    EXPECT_EQ(cells::readHeader("\x05\x80", &L), 2);
    EXPECT_EQ(L, 5u);
}

TEST(CellConstants, NullNumberIsRecognisedByItsBitPatternOnly)
{
    double quiet = std::numeric_limits<double>::quiet_NaN();
    char cell[8];
    std::memcpy(cell, &quiet, 8);
    EXPECT_FALSE(cells::isNullNumber(cell));
    uint64_t almost = ~uint64_t(0) - 1; // a NaN with one bit clear
    std::memcpy(cell, &almost, 8);
    EXPECT_FALSE(cells::isNullNumber(cell));
    EXPECT_TRUE(std::isnan(cells::numberOf(cell)));
}

TEST(CellConstants, IntegerAllOnesIsNull)
{
    uint32_t value = 4294967295u;
    char cell[4];
    std::memcpy(cell, &value, 4);
    EXPECT_TRUE(cells::isNullInteger(cell));
    value = 4294967294u;
    std::memcpy(cell, &value, 4);
    EXPECT_FALSE(cells::isNullInteger(cell));
}

TEST(CellHeader, LongestTextOfOneCell)
{
    // L = units + 1 must stay below 2^28: one more unit would wrap the header.
    EXPECT_EQ(cells::kMaxTextUnits, 268435454u);
    EXPECT_TRUE(cells::textFits(0));
    EXPECT_TRUE(cells::textFits(268435454u));
    EXPECT_FALSE(cells::textFits(268435455u));
    // The count is passed as 64 bits: cut to 32, 2^32 would become 0 and appear to fit.
    EXPECT_FALSE(cells::textFits(uint64_t(1) << 32));
    QByteArray largest = header(cells::kMaxTextUnits + 1);
    uint32_t back = 0;
    cells::readHeader(largest.constData(), &back);
    EXPECT_EQ(back, cells::kMaxTextUnits + 1);
}

} // namespace
