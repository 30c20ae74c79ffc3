// The writer's value formatters and the URL encoder: bytes written, room
// asked for, and the escapes.
#include "clickhouse/writer/tsv_formatters.h"
#include "clickhouse/transport/url_encode.h"

#include "common/cells.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace {

QByteArray textCell(const QString& text)
{
    QByteArray cell(4 + 2 * text.size(), 0);
    const int h = cells::writeHeader(cell.data(), text.size() + 1);
    std::memcpy(cell.data() + h, text.utf16(), 2 * text.size());
    cell.resize(h + 2 * text.size());
    return cell;
}

QByteArray numberCell(double d)
{
    return QByteArray(reinterpret_cast<const char*>(&d), 8);
}

QByteArray integerCell(uint32_t v)
{
    return QByteArray(reinterpret_cast<const char*>(&v), 4);
}

// Formats into a buffer of room bytes; null QByteArray when it reports full.
QByteArray format(TsvFieldWriter f, const QByteArray& cell, long room = 4096)
{
    std::vector<char> buffer(room + 1, '#');
    char* pos = buffer.data();
    if (!f(cell.constData(), pos, buffer.data() + room)) {
        EXPECT_EQ(pos, buffer.data()) << "a full buffer must get nothing";
        return QByteArray();
    }
    EXPECT_EQ(buffer[room], '#');
    return QByteArray(buffer.data(), pos - buffer.data());
}

TEST(TsvFormatters, TextEscapesExactlyTabLineBreaksAndBackslash)
{
    struct Case {
        QString text;
        QByteArray bytes;
    };
    const std::vector<Case> cases{
        {QStringLiteral("a\tb\nc\rd\\e"), "a\\tb\\nc\\rd\\\\e"},
        {QStringLiteral("it's \"q\" \x01\b\f\v"), "it's \"q\" \x01\b\f\v"},
        {QString(QChar(0)) + "x", QByteArray("\0x", 2)},
        {QString::fromUtf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {QString(QChar(0xD800)) + "a" + QChar(0xDC00), "\xED\xA0\x80" "a\xED\xB0\x80"},
        {QString(""), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format(writeTextField, textCell(c.text)), c.bytes) << c.text.toStdString();
    EXPECT_EQ(format(writeTextField, QByteArray(1, char(0x80))), "\\N");
}

TEST(TsvFormatters, TextNeedsItsBytesPlusFour)
{
    const QByteArray cell = textCell(QStringLiteral("a\tb")); // 4 bytes written
    EXPECT_TRUE(format(writeTextField, cell, 7).isNull());
    EXPECT_EQ(format(writeTextField, cell, 8), "a\\tb");
    EXPECT_TRUE(format(writeTextField, QByteArray(1, char(0x80)), 1).isNull());
    EXPECT_EQ(format(writeTextField, QByteArray(1, char(0x80)), 2), "\\N");
}

TEST(TsvFormatters, NumbersAsTheShortestTextThatReadsBack)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {1, "1"},
        {-1.5, "-1.5"},
        {0.1, "0.1"},
        {1e21, "1e+21"},
        {123456789012345678.0, "123456789012345680"},
        {-0.0, "-0"},
        {1.0 / 3, "0.3333333333333333"},
        // Sixteen digits would give another double: inf for the largest.
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {-std::numeric_limits<double>::max(), "-1.7976931348623157e+308"},
        {0.30000000000000004, "0.30000000000000004"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {std::nan(""), "nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format(writeNumberField, numberCell(c.value)), QByteArray(c.text)) << c.text;
    EXPECT_EQ(format(writeNumberField, QByteArray(8, char(0xFF))), "\\N");
    EXPECT_TRUE(format(writeNumberField, QByteArray(8, char(0xFF)), 9).isNull());
    EXPECT_EQ(format(writeNumberField, QByteArray(8, char(0xFF)), 10), "\\N");
    EXPECT_TRUE(format(writeNumberField, numberCell(1), 25).isNull());
    EXPECT_EQ(format(writeNumberField, numberCell(1), 26), "1");
}

TEST(TsvFormatters, Integers)
{
    EXPECT_EQ(format(writeIntegerField, integerCell(0)), "0");
    EXPECT_EQ(format(writeIntegerField, integerCell(4294967294u)), "4294967294");
    EXPECT_EQ(format(writeIntegerField, integerCell(4294967295u)), "\\N");
    EXPECT_TRUE(format(writeIntegerField, integerCell(7), 10).isNull());
    EXPECT_EQ(format(writeIntegerField, integerCell(7), 11), "7");
    EXPECT_EQ(fieldWriterForMeta(70), &writeNumberField);
    EXPECT_EQ(fieldWriterForMeta(75), &writeIntegerField);
    EXPECT_EQ(fieldWriterForMeta(-1), &writeTextField);
}

TEST(UrlEncode, UnreservedStayOthersBecomePercentHex)
{
    EXPECT_EQ(urlEncode("a b/c~"), QStringLiteral("a%20b%2Fc~"));
    EXPECT_EQ(urlEncode(QString::fromUtf8("\xC3\xA9")), QStringLiteral("%C3%A9"));
    EXPECT_EQ(urlEncode("AZaz09-._~"), QStringLiteral("AZaz09-._~"));
    EXPECT_EQ(urlEncode("OPTIMIZE TABLE t ;\n'%&+"), QStringLiteral("OPTIMIZE%20TABLE%20t%20%3B%0A%27%25%26%2B"));
    EXPECT_EQ(urlEncode(""), QString(""));
}

} // namespace
