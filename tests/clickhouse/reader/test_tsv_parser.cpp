// One TabSeparated line into text cells: escapes, UTF-8, NULL, trimming and
// the column count.
#include "clickhouse/reader/tsv_parser.h"

#include "common/cells.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <gtest/gtest.h>

#include <vector>

namespace {

// A cell as text, "<NULL>" for the NULL cell.
QString show(const char* cell)
{
    const QString t = cells::textCellToString(cell);
    return t.isNull() ? QStringLiteral("<NULL>") : t;
}

QStringList parse(const QByteArray& line, int columns, bool trim)
{
    std::vector<char> area(cellAreaNeeded(columns, line.size()));
    std::vector<char*> cellPointers(columns, nullptr);
    EXPECT_EQ(parseTSVLine(line.constData(), line.constData() + line.size(), area.data(), cellPointers.data(),
                           columns, trim),
              -1);
    QStringList out;
    for (char* c : cellPointers)
        out.append(show(c));
    return out;
}

struct Case {
    const char* what;
    QByteArray line;
    int columns;
    bool trim;
    QStringList cells;
};

TEST(TsvParser, DecodesLinesIntoCells)
{
    const std::vector<Case> cases{
        {"plain fields", "a\tbc\t123", 3, false, {"a", "bc", "123"}},
        {"empty fields are empty, not NULL", "\t\t", 3, false, {"", "", ""}},
        {"whole field \\N is NULL", "\\N\tx\t\\N", 3, false, {"<NULL>", "x", "<NULL>"}},
        {"\\N after text is the letter N", "a\\N\t\\Nb", 2, false, {"aN", "<NULL>"}},
        {"escapes", "\\t\\b\\f\\n\\r\\v\\\\\\'\\x", 1, false, {QString::fromUtf8("\t\b\f\n\r\v\\'x")}},
        {"\\0 is the NUL character", "nul\\0byte", 1, false, {QString("nul") + QChar(0) + QString("byte")}},
        {"a raw tab always separates, an escaped one does not", "a\\tb\tc", 2, false, {"a\tb", "c"}},
        {"trailing backslash stays", "ab\\", 1, false, {"ab\\"}},
        {"UTF-8 of every length", "\x41\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 1, false,
         {QString::fromUtf8("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80")}},
        {"escaped multi-byte character", "\\\xC3\xA9", 1, false, {QString::fromUtf8("\xC3\xA9")}},
        {"lone continuation and 11111xxx bytes stand for themselves", "\x80\xF8", 1, false,
         {QString(QChar(0x80)) + QChar(0xF8)}},
        {"a broken sequence before a separator keeps the separator", "\xC3\tb", 2, false,
         {QString(QChar(0xC3)), "b"}},
        {"a sequence cut by the end of the line keeps its bytes", "ab\xE2\x82", 1, false,
         {QString("ab") + QChar(0xE2) + QChar(0x82)}},
        {"a lead byte alone in the last field is kept", "x\t\xC3", 2, false, {"x", QString(QChar(0xC3))}},
        {"extra fields dropped", "a\tb\tc\td", 2, false, {"a", "b"}},
        {"missing fields are NULL", "a", 3, false, {"a", "<NULL>", "<NULL>"}},
        {"trim blanks, tabs and line breaks at both ends", " a b \\t\\t x\\r\\n\t  \t\\r", 3, true,
         {"a b \t\t x", "", ""}},
        {"trim keeps inner blanks; no trim keeps all", "  a  b  ", 1, false, {"  a  b  "}},
        {"escaped CR at the end is trimmed", "abc\\r", 1, true, {"abc"}},
        {"\\N with blanks before it is text", " \\N", 1, true, {"N"}},
        {"empty line, one column", "", 1, false, {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.line, c.columns, c.trim), c.cells) << c.what;
}

// Arrays and tuples come as the server's own text: their escapes are part
// of their quoting and stay; other columns are decoded as usual.
TEST(TsvParser, ColumnsAsTheyStandKeepTheirEscapes)
{
    struct Row {
        const char* what;
        QByteArray line;
        QStringList cells;
    };
    const std::vector<Row> rows{
        {"quotes inside an array", "a\\'b\t['a\\', \\'b']", {"a'b", "['a\\', \\'b']"}},
        {"backslash and tab escapes of a tuple", "x\t('t\\tx', 'b\\\\s')", {"x", "('t\\tx', 'b\\\\s')"}},
        {"whole field \\N is still NULL", "\\N\t\\N", {"<NULL>", "<NULL>"}},
        {"UTF-8 is decoded", "\xC3\xA9\t['\xC3\xA9']", {QString::fromUtf8("\xC3\xA9"), QString::fromUtf8("['\xC3\xA9']")}},
    };
    const unsigned char asItStands[2] = {0, 1};
    for (const Row& r : rows) {
        std::vector<char> area(cellAreaNeeded(2, r.line.size()));
        char* cellPointers[2];
        ASSERT_EQ(parseTSVLine(r.line.constData(), r.line.constData() + r.line.size(), area.data(), cellPointers, 2,
                               false, asItStands),
                  -1);
        EXPECT_EQ((QStringList{show(cellPointers[0]), show(cellPointers[1])}), r.cells) << r.what;
    }
}

// Which columns held bytes that are not UTF-8, whatever field they are in.
TEST(TsvParser, MarksColumnsWithBytesThatAreNotUtf8)
{
    struct Row {
        const char* what;
        QByteArray line;
        QByteArray marks; // per column, then "any"
    };
    const std::vector<Row> rows{
        {"valid UTF-8 marks nothing", "\xC3\xA9\ta\t\xE2\x82\xAC", QByteArray("\0\0\0\0", 4)},
        {"cut at the end of the last field", "a\tb\t\xC3", QByteArray("\0\0\1\1", 4)},
        {"cut before a separator", "\xE2\x82\tb\tc", QByteArray("\1\0\0\1", 4)},
        {"lone continuation byte", "a\t\x80\tc", QByteArray("\0\1\0\1", 4)},
    };
    for (const Row& r : rows) {
        std::vector<char> area(cellAreaNeeded(3, r.line.size()));
        char* cellPointers[3];
        QByteArray marks(4, '\0');
        ASSERT_EQ(parseTSVLine(r.line.constData(), r.line.constData() + r.line.size(), area.data(), cellPointers, 3,
                               false, nullptr, reinterpret_cast<unsigned char*>(marks.data())),
                  -1);
        EXPECT_EQ(marks.toHex(), r.marks.toHex()) << r.what;
    }
}

TEST(TsvParser, CellsLieInTheAreaAndEmptyFieldsHaveTheirOwnHeader)
{
    const QByteArray line("\tab");
    std::vector<char> area(cellAreaNeeded(2, line.size()));
    char* cellPointers[2];
    ASSERT_EQ(parseTSVLine(line.constData(), line.constData() + line.size(), area.data(), cellPointers, 2, true), -1);
    EXPECT_GE(cellPointers[0], area.data());
    EXPECT_LT(cellPointers[1], area.data() + area.size());
    EXPECT_EQ(static_cast<unsigned char>(cellPointers[0][0]), 0x81);
    EXPECT_NE(cellPointers[0], cells::emptyText());
    EXPECT_EQ(static_cast<unsigned char>(cellPointers[1][0]), 0x83);
}

TEST(TsvParser, LongValuesGetLongHeaders)
{
    QByteArray line(20000, 'x');
    line += "\t\xF0\x9F\x98\x80";
    const QStringList cellsOut = parse(line, 2, false);
    EXPECT_EQ(cellsOut[0], QString(20000, QLatin1Char('x')));
    EXPECT_EQ(cellsOut[1], QString::fromUtf8("\xF0\x9F\x98\x80"));
}

} // namespace

namespace {

// Plain ASCII is copied in runs; every special byte must still be seen at any
// position inside or right after such a run.
TEST(TsvParser, SpecialBytesAtEveryOffsetOfAPlainRun)
{
    struct Special {
        QByteArray bytes;
        QString text;
    };
    const Special specials[] = {{"\\t", "\t"},       {"\\\\", "\\"},        {"\\n", "\n"},
                                {"\xc3\xa9", "é"}, {"\xe2\x82\xac", "€"}, {"\xf0\x9f\x98\x80", "😀"}};
    for (int before = 0; before <= 40; ++before) {
        for (const Special& s : specials) {
            const QByteArray plain(before, 'a');
            const QByteArray line = plain + s.bytes + "xyz\t" + plain + "\t" + s.bytes;
            const QStringList expected{QString(plain) + s.text + "xyz", QString(plain), s.text};
            EXPECT_EQ(parse(line, 3, false), expected) << before << " " << s.bytes.toStdString();
        }
    }
}

} // namespace

namespace {

// A value of the largest length a cell header holds is kept whole; one unit
// more would wrap the header, so the line is refused and the column named.
TEST(TsvParser, ValueTooLongForOneCellNamesItsColumn)
{
    const size_t largest = (size_t(1) << 28) - 2; // header value 2^28 - 1
    for (size_t units : {largest, largest + 1}) {
        QByteArray line("a\t");
        line.append(QByteArray(int(units), 'x'));
        std::vector<char> area(cellAreaNeeded(2, line.size()));
        char* cellPointers[2];
        const int failed = parseTSVLine(line.constData(), line.constData() + line.size(), area.data(), cellPointers,
                                        2, false);
        if (units == largest) {
            ASSERT_EQ(failed, -1);
            const char* units16;
            uint32_t n;
            ASSERT_TRUE(cells::textOf(cellPointers[1], &units16, &n));
            EXPECT_EQ(n, largest);
        } else {
            EXPECT_EQ(failed, 1);
        }
    }
}

} // namespace
