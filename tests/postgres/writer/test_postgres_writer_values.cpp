// Cells rendered as SQL literals, CSV fields and statement parameters.
#include "postgres/writer/writer_values.h"

#include "common/cells.h"
#include "host/row_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace pgwriter;

namespace {

// The cell takes four bytes plus two for each UTF-16 unit, and the length is counted in units, so
// a surrogate pair counts as two. An empty string still gives a four-byte cell, which differs from
// the one-byte null cell used below.
QByteArray textCell(const QString& s)
{
    QByteArray cell(4 + 2 * s.size(), 0);
    cells::writeTextCell(cell.data(), s.constData(), uint32_t(s.size()));
    return cell;
}

// The bytes are copied in the order of the host. The copy matters, because d is gone when the
// function returns.
QByteArray numberCell(double d) { return QByteArray(reinterpret_cast<const char*>(&d), 8); }
QByteArray integerCell(uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); }

// Renders one cell into a buffer of its own, so nothing carries over between calls. The status is
// checked here against expect, and a caller that expects HasNul may ignore the returned bytes.
QByteArray render(Renderer kind, const QByteArray& cell, TextForm form, Written expect = Written::Done)
{
    TextBuffer out;
    out.open(64);
    EXPECT_EQ(renderValue(out, kind, cell.constData(), form, 1, 0), expect);
    return QByteArray(out.data(), int(out.size()));
}

QByteArray sqlText(const QString& s) { return render(Renderer::Text, textCell(s), TextForm::Sql); }

} // namespace

TEST(WriterValues, TextLiterals)
{
    EXPECT_EQ(sqlText("O'Hara"), "'O''Hara'");
    EXPECT_EQ(sqlText(""), "''");
    // The cell is a single byte, so the null mark has to be recognised before any length or text
    // is read.
    EXPECT_EQ(render(Renderer::Text, QByteArray(cells::kNullText, 1), TextForm::Sql), "null");
    // In CSV null is an empty field without quotes, which COPY tells apart from a quoted empty
    // text.
    EXPECT_EQ(render(Renderer::Text, QByteArray(cells::kNullText, 1), TextForm::Csv), "");
    // The quote character of this CSV is the apostrophe, as in the COPY statement. Only
    // apostrophes are doubled; commas, double quotes and newlines stand as they are inside the
    // field.
    EXPECT_EQ(render(Renderer::Text, textCell("a,\"b\"\n'c'"), TextForm::Csv), "'a,\"b\"\n''c'''");
    // Characters of two, three and four UTF-8 bytes. The last is a surrogate pair in the cell, and
    // its two units must be joined into one four-byte sequence.
    EXPECT_EQ(sqlText(QString::fromUtf8("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80")), "'\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80'");
    // A lone surrogate keeps its three-byte form.
    EXPECT_EQ(sqlText(QString(QChar(0xD800)) + "x"), "'\xed\xa0\x80x'");
    EXPECT_EQ(sqlText(QString("x") + QChar(0xDC00)), "'x\xed\xb0\x80'");
}

// Plain ASCII goes eight and four code units at a time: a character that
// needs care must be seen wherever it stands in such a run, and at any length.
TEST(WriterValues, TextsWithASpecialCharacterAtEveryPlace)
{
    // guards only labels a failure. unit is a string because the last entry takes two UTF-16
    // units.
    struct Special {
        const char* guards;
        QString unit;
    };
    // The entries lie on the edges of a block test for plain units. 0x80 is the first value
    // outside ASCII. 0x127 has the low byte 0x27, an apostrophe, so a test that looked at low
    // bytes alone would double a quote that is not there.
    const Special specials[] = {
        {"apostrophe inside a run of plain units", QStringLiteral("'")},
        {"backslash inside a run", QStringLiteral("\\")},
        {"NUL inside a run", QString(QChar(0))},
        {"two-byte character inside a run", QString(QChar(0xE9))},
        {"unit 0x80, just above plain", QString(QChar(0x80))},
        {"unit 0x100, plain low byte", QString(QChar(0x127))},
        {"surrogate pair inside a run", QString::fromUtf8("\xf0\x9f\x98\x80")},
    };
    for (const Special& special : specials) {
        // Up to 19 units reach two runs of eight with three left over; 12 to 15 give a run of
        // eight, one of four and a rest, and lengths below 4 have no run at all.
        for (int length = 1; length <= 19; ++length) {
            for (int at = 0; at < length; ++at) {
                QString text;
                for (int i = 0; i < length; ++i)
                    text += QChar('a' + i % 26);
                // The surrogate pair replaces one unit by two, so those texts are one unit longer
                // than length.
                text.replace(at, 1, special.unit);
                SCOPED_TRACE(QString("%1, length %2, at %3").arg(special.guards).arg(length).arg(at).toStdString());
                const QByteArray cell = textCell(text);
                // The status is the whole check here, made inside render; there is no output to
                // compare with.
                if (special.unit == QString(QChar(0))) {
                    render(Renderer::Text, cell, TextForm::Csv, Written::HasNul);
                    render(Renderer::Text, cell, TextForm::Sql, Written::HasNul);
                    continue;
                }
                // Qt's own conversion gives the expected bytes, independently of the code under
                // test. That works because none of the specials is a lone surrogate.
                QByteArray quoted = text.toUtf8();
                quoted.replace("'", "''");
                EXPECT_EQ(render(Renderer::Text, cell, TextForm::Csv), "'" + quoted + "'");
                EXPECT_EQ(render(Renderer::Text, cell, TextForm::Sql), "'" + quoted + "'");
                // Without a backslash the SqlBackslash form has no E prefix, so this expectation
                // holds only for texts that contain one.
                if (text.contains('\\')) {
                    quoted.replace("\\", "\\\\");
                    EXPECT_EQ(render(Renderer::Text, cell, TextForm::SqlBackslash), "E'" + quoted + "'");
                }
            }
        }
    }
}

TEST(WriterValues, BackslashesAreEscapedOnlyWhereTheServerReadsThem)
{
    // With standard strings a backslash is an ordinary character, so only the apostrophe after it
    // is doubled.
    EXPECT_EQ(sqlText("a\\'b"), "'a\\''b'");
    // Here the server reads backslashes as escapes: the backslash is doubled as well, and the E
    // prefix fixes that reading for the literal.
    EXPECT_EQ(render(Renderer::Text, textCell("a\\'b"), TextForm::SqlBackslash), "E'a\\\\''b'");
    EXPECT_EQ(render(Renderer::Text, textCell("plain"), TextForm::SqlBackslash), "'plain'");
    // COPY's CSV format has no backslash escapes, so a doubled one would be stored as two
    // characters.
    EXPECT_EQ(render(Renderer::Text, textCell("a\\b"), TextForm::Csv), "'a\\b'");
}

TEST(WriterValues, NulCharacterIsRefusedAndLeavesNothing)
{
    TextBuffer out;
    out.open(64);
    // Stands for cells written earlier in the same row. The opening quote and the "a" before the
    // NUL may already be in the buffer when it is found, so the refusal has to restore the old
    // end, leaving exactly these two bytes.
    out.append("x,", 2);
    QString s = QStringLiteral("ab");
    s.insert(1, QChar(0));
    EXPECT_EQ(renderValue(out, Renderer::Text, textCell(s).constData(), TextForm::Sql, 1, 0), Written::HasNul);
    EXPECT_EQ(QByteArray(out.data(), int(out.size())), "x,");

    // A text parameter ends at its first NUL, so this value would reach the server cut to "a"; it
    // is refused like the literals.
    RowBuffer arena;
    const char* value = "unset";
    EXPECT_EQ(convertParameter(Parameter::Text, textCell(s).constData(), arena, &value), Written::HasNul);
}

TEST(WriterValues, Numbers)
{
    struct Case {
        double value;
        const char* sql;
        const char* csv;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {2.5, "2.5", "2.5"},
        {0, "0", "0"},
        {-0.0, "-0", "-0"},
        {-42, "-42", "-42"},
        {1e15, "1000000000000000", "1000000000000000"},
        {1e16, "10000000000000000", "10000000000000000"},
        {1e21, "1e+21", "1e+21"},
        {-123456789012345.0, "-123456789012345", "-123456789012345"},
        {999999999999999, "999999999999999", "999999999999999"},
        {0.1, "0.1", "0.1"},
        {1.0 / 3, "0.3333333333333333", "0.3333333333333333"},
        // Sixteen digits would read back as another double (inf here).
        {1.7976931348623157e308, "1.7976931348623157e+308", "1.7976931348623157e+308"},
        {4.9406564584124654e-324, "5e-324", "5e-324"},
        {0.30000000000000004, "0.30000000000000004", "0.30000000000000004"},
        {2.2250738585072014e-308, "2.2250738585072014e-308", "2.2250738585072014e-308"},
        {std::nan(""), "'NaN'", "NaN"},
        {inf, "'Infinity'", "Infinity"},
        {-inf, "'-Infinity'", "-Infinity"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(render(Renderer::Number, numberCell(c.value), TextForm::Sql), QByteArray(c.sql)) << c.sql;
        EXPECT_EQ(render(Renderer::Number, numberCell(c.value), TextForm::Csv), QByteArray(c.csv)) << c.sql;
        char buffer[40];
        if (std::isfinite(c.value))
            EXPECT_EQ(QByteArray(buffer, formatNumber(c.value, buffer)), QByteArray(c.csv));
    }
    EXPECT_EQ(render(Renderer::Number, QByteArray(cells::kNullNumber, 8), TextForm::Sql), "null");
    EXPECT_EQ(render(Renderer::Number, QByteArray(cells::kNullNumber, 8), TextForm::Csv), "");
}

TEST(WriterValues, Integers)
{
    EXPECT_EQ(render(Renderer::Integer, integerCell(0), TextForm::Sql), "0");
    // 4294967294 is 2^32 - 2; read as a signed integer it would be written as -2.
    EXPECT_EQ(render(Renderer::Integer, integerCell(4294967294u), TextForm::Csv), "4294967294");
    EXPECT_EQ(render(Renderer::Integer, QByteArray(cells::kNullInteger, 4), TextForm::Sql), "null");
    EXPECT_EQ(render(Renderer::Integer, QByteArray(cells::kNullInteger, 4), TextForm::Csv), "");
}

TEST(WriterValues, Parameters)
{
    RowBuffer arena;
    const char* value = nullptr;
    ASSERT_EQ(convertParameter(Parameter::BinaryFloat8, numberCell(2.5).constData(), arena, &value), Written::Done);
    // Binary parameters travel with the highest byte first. 2.5 is 0x4004000000000000, so a
    // little-endian host has to reverse the bytes of the cell.
    EXPECT_EQ(QByteArray(value, 8), QByteArray::fromHex("4004000000000000"));
    ASSERT_EQ(convertParameter(Parameter::NumberText, numberCell(-std::numeric_limits<double>::infinity()).constData(),
                               arena, &value),
              Written::Done);
    // No apostrophes around the word, unlike in the SQL form: a parameter is a value and is not
    // parsed as SQL. For the same reason "it's" below keeps its single apostrophe.
    EXPECT_STREQ(value, "-Infinity");
    ASSERT_EQ(convertParameter(Parameter::NumberText, numberCell(0.1).constData(), arena, &value), Written::Done);
    EXPECT_STREQ(value, "0.1");
    ASSERT_EQ(convertParameter(Parameter::IntegerText, integerCell(17).constData(), arena, &value), Written::Done);
    EXPECT_STREQ(value, "17");
    ASSERT_EQ(convertParameter(Parameter::Text, textCell("it's").constData(), arena, &value), Written::Done);
    EXPECT_STREQ(value, "it's");
    for (auto null : {std::make_pair(Parameter::BinaryFloat8, QByteArray(cells::kNullNumber, 8)),
                      std::make_pair(Parameter::NumberText, QByteArray(cells::kNullNumber, 8)),
                      std::make_pair(Parameter::IntegerText, QByteArray(cells::kNullInteger, 4)),
                      std::make_pair(Parameter::Text, QByteArray(cells::kNullText, 1))}) {
        // Set to something else first, so that a nullptr afterwards must come from the call. A
        // null pointer is how a parameter passes null, and the status is still Done.
        value = "unset";
        ASSERT_EQ(convertParameter(null.first, null.second.constData(), arena, &value), Written::Done);
        EXPECT_EQ(value, nullptr);
    }
}

TEST(WriterTextBuffer, GrowsKeepingWhatWasWritten)
{
    TextBuffer out;
    ASSERT_TRUE(out.open(16));
    QByteArray expected;
    for (int row = 0; row < 1000; ++row) {
        QByteArray part = QByteArray::number(row) + ";";
        // Room is reserved before each append. The 1000 parts come to 3890 bytes (2890 digits and
        // 1000 semicolons), so the buffer has to grow several times from 16 and keep its contents
        // each time.
        ASSERT_TRUE(out.reserve(size_t(part.size()), 10, row % 10));
        out.append(part.constData(), size_t(part.size()));
        expected += part;
    }
    // A first row far longer than the start size must not make the guess for
    // the block explode.
    TextBuffer big;
    ASSERT_TRUE(big.open(1024));
    // Taken at face value, 10000 rows like this first one of 5000 bytes would ask for 50 MB; the
    // capacity has to stay below 1 MiB.
    ASSERT_TRUE(big.reserve(5000, 10000, 0));
    EXPECT_LT(big.capacity(), size_t(1) << 20);
    EXPECT_EQ(QByteArray(out.data(), int(out.size())), expected);
}
