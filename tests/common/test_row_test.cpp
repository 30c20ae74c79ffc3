// The writers' row selection picks the same rows as comparing each cell's
// text with the value did.
#include "cell_bytes.h"
#include "common/cells.h"
#include "common/row_test.h"
#include "host/one_row.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QVector>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// One column of the kind holding each cell in turn; the rows the test
// selects against the rows the cell's text selects.
void expectSameRows(int meta, const QVector<QByteArray>& cellBytes, const QStringList& values,
                    const QVector<int>& expected = {}, const QString& expectedFor = QString())
{
    OneRow row;
    // The tested column is the second one, so a test that resolved to index 0 by default would be
    // noticed.
    row.setNumberOfColumns(2);
    row.setColName(0, QStringLiteral("other"));
    row.setColName(1, QStringLiteral("c"));
    row.setMetaType(1, MetaInfo(meta, -1));
    for (const QString& value : values) {
        RowTest test;
        // One resolve serves all cells of the value. A failed ASSERT leaves only this helper, not
        // the calling test.
        ASSERT_TRUE(test.resolve(&row, QStringLiteral("c"), value));
        QVector<int> selected;
        for (int i = 0; i < cellBytes.size(); ++i) {
            // The row gets a pointer to the bytes held in cellBytes, which must outlive its use;
            // the cast is there because the cell array is not const.
            row.getAllColForWrite()[1] = const_cast<char*>(cellBytes[i].constData());
            QString scratch;
            // The cell's text is the reference that passes() is measured against.
            const bool byText = row.col(1, scratch) == value;
            EXPECT_EQ(test.passes(row.cellArray()), byText) << "value '" << value.toStdString() << "', cell " << i;
            if (byText)
                selected << i;
        }
        // A null QString equals an empty one, so a call that left out the last two arguments would
        // demand that the value "" selects no rows.
        if (value == expectedFor) {
            EXPECT_EQ(selected, expected) << value.toStdString();
        }
    }
}

TEST(RowTest, NumberCellsSelectedAsTheirTextWas)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QVector<QByteArray> cellBytes = {
        numberCell(1.5), numberCell(0.1), numberCell(0.0), numberCell(-0.0), numberCell(1e5),
        numberCell(100000.5), numberCell(1e21), numberCell(1e-7), numberCell(123456789012.0),
        numberCell(nan), numberCell(-nan), numberCell(inf), numberCell(-inf), numberCell(5e-324),
        numberCell(1.7976931348623157e308), QByteArray(cells::kNullNumber, 8), numberCell(2.0),
    };
    // Several values spell one number in different ways, such as "1.5" and "1.50" or "2", "+2" and
    // "2.". Comparing parsed numbers alone would treat them alike, while the text comparison does
    // not.
    const QStringList values = {"1.5", "1.50", "0.1", "0", "-0", "0.0", "1e+05", "100000", "100000.5",
                                "1e+21", "1e-07", "123456789012", "nan", "-nan", "NaN", "inf", "-inf",
                                "infinity", "5e-324", "1.7976931348623157e+308", "", " 2", "2", "+2",
                                "2.", "abc", "1,5"};
    // Cells 9 and 10 are nan and -nan. Both read as "nan" and must be selected, although a NaN
    // never equals itself as a number.
    expectSameRows(cells::kNumberMeta, cellBytes, values, {9, 10}, QStringLiteral("nan"));
}

TEST(RowTest, IntegerCellsSelectedAsTheirTextWas)
{
    const QVector<QByteArray> cellBytes = {integerCell(0), integerCell(7), integerCell(42),
                                           integerCell(4294967294u), QByteArray(cells::kNullInteger, 4),
                                           integerCell(7)};
    // 4294967296 is 2^32: cut to 32 bits it would become 0 and wrongly select the first cell.
    const QStringList values = {"0", "7", "007", "+7", "-7", "7.0", "42", "4294967294", "4294967295",
                                "4294967296", "", "x"};
    expectSameRows(cells::kIntegerMeta, cellBytes, values, {1, 5}, QStringLiteral("7"));
}

TEST(RowTest, TextAndNullCellsSelectedAsTheirTextWas)
{
    // "BA" and "BADX" differ from "BAD" only by a missing or an extra end, so comparing just the
    // common length would select them. The 300 and 299 letters below check the same on long text.
    const QVector<QByteArray> cellBytes = {
        textCell(QStringLiteral("BAD")), textCell(QStringLiteral("bad")), textCell(QStringLiteral("BA")),
        textCell(QStringLiteral("BADX")), textCell(QString()), QByteArray(cells::kNullText, 1),
        textCell(QStringLiteral("Grüße €")), textCell(QString::fromUtf16(u"\U0001F600")),
        textCell(QString(300, QLatin1Char('a'))),
    };
    const QStringList values = {"BAD", "bad", "", "Grüße €", QString::fromUtf16(u"\U0001F600"),
                                QString(300, QLatin1Char('a')), QString(299, QLatin1Char('a'))};
    // NULL reads as an empty text: both the empty and the NULL cell pass "".
    expectSameRows(0, cellBytes, values, {4, 5}, QString());
}

// Column names are case-sensitive: "C" does not find "c". After the refusal the same RowTest can
// be resolved again.
TEST(RowTest, UnknownColumnIsRefused)
{
    OneRow row;
    row.setNumberOfColumns(1);
    row.setColName(0, QStringLiteral("c"));
    RowTest test;
    EXPECT_FALSE(test.resolve(&row, QStringLiteral("C"), QStringLiteral("x")));
    EXPECT_TRUE(test.resolve(&row, QStringLiteral("c"), QStringLiteral("x")));
    EXPECT_EQ(test.column(), 0);
}

} // namespace
