// The connector's two text-to-double parsers.
#include "postgres/reader/number_parsers.h"

#include <QString>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <locale.h>
#include <random>
#include <string>

using namespace pgnumber;

namespace {

// Gives the exact bit pattern. Comparing doubles cannot do this job: a NaN equals nothing, not
// even itself, and -0.0 equals 0.0.
uint64_t bitsOf(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}

// The parser takes a length along with the pointer. The buffer belongs to text, which outlives the
// call.
double utf16(const QString& text, bool* ok)
{
    return parseDoubleUtf16(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), ok);
}

} // namespace

TEST(ParseDoubleUtf16, Cases)
{
    // Value and flag are separate results: "inf" yields INFINITY with ok false, while "1e400"
    // overflows to INFINITY with ok true. Parsing stops at the first character that does not fit,
    // so "12abc" is 12 and "1e" is 1. The character U+00AD counts as a minus sign.
    const struct {
        QString text;
        double value;
        bool ok;
    } cases[] = {
        {"", EMPTY_TEXT, false},
        {"   ", EMPTY_TEXT, false},
        {" \t\r\n", EMPTY_TEXT, false},
        {"-", NOT_PARSED, false},
        {"+", NOT_PARSED, false},
        {"12abc", 12, true},
        {".5", 0.5, true},
        {".", 0, false},
        {"-.", 0, false},
        {"17", 17, true},
        {"  -42", -42, true},
        {QString(QChar(0xAD)) + "3", -3, true},
        {"+2.25", 2.25, true},
        {"1.5e3", 1500, true},
        {"1.5E+3", 1500, true},
        {"25e-2", 0.25, true},
        {"1e", 1, true},
        {"1e-", 1, true},
        {"1e007", 1e7, true},
        {"1e400", INFINITY, true},
        {"-1e400", -INFINITY, true},
        {"1e-400", 0, true},
        {"1e-1000", 0, true},
        {"1.7976931348623157e308", DBL_MAX, true},
        {"1e1000", INFINITY, true},
        {"1e-310", 1e-310, true},
        {"0.000", 0, true},
        {"0.00012", 0.00012, true},
        {"Infinity", NOT_PARSED, false},
        {"inf", INFINITY, false},
        {"-INF", -INFINITY, false},
        {"in", NOT_PARSED, false},
        {"abc", NOT_PARSED, false},
        {"nullx", NOT_PARSED, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Starts as the opposite of what is expected, so a parser that forgets to set the flag
        // fails.
        bool ok = !c.ok;
        const double v = utf16(c.text, &ok);
        // Plain equality works because no expected value here is a NaN; those are compared by
        // their bits in SpecialWords.
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(ok, c.ok);
    }
}

TEST(ParseDoubleUtf16, LongDigitStrings)
{
    // Every digit counts: the nearest double, as the C library reads it.
    bool ok;
    EXPECT_EQ(utf16("3.14159265358979323846", &ok), 3.14159265358979323846);
    EXPECT_EQ(utf16("123456789012345678901234567890", &ok), 123456789012345678901234567890.0);
    EXPECT_EQ(utf16("0.1234567890123456789999", &ok), 0.1234567890123456789999);
    EXPECT_EQ(utf16("1.12345678901234567e5", &ok), 1.12345678901234567e5);
    // The 1 stands at decimal place 601, so the value is 10^-601 times 10^600, which is 0.1.
    // Scaling the digits before adding the exponent would underflow to 0.
    const QString longText = "0." + QString(600, '0') + "1e600";
    EXPECT_EQ(utf16(longText, &ok), 0.1);
    EXPECT_TRUE(ok);
}

// Numeric values of up to 70 digits, as the server writes them, become the
// nearest double.
TEST(ParseDoubleLatin1, NumericsAreCorrectlyRounded)
{
    // strtod takes its decimal separator from the locale; pinning "C" keeps '.' valid whatever the
    // environment.
    locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    // The fixed seed produces the same texts in every run, so a failure can be repeated.
    std::mt19937 random(23);
    int wrong = 0;
    std::string first;
    for (int i = 0; i < 50000; ++i) {
        const int digits = 1 + int(random() % 70);
        std::string text = random() % 2 ? "-" : "";
        // Ranges from 0 to digits, and both ends give a number without a point: 0 is excluded
        // below and the loop never reaches digits. With 3 digits, point 1 gives the form "1.23".
        const int point = int(random() % unsigned(digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point && d > 0)
                text += '.';
            text += char('0' + random() % 10);
        }
        bool ok = false;
        const double v = parseDoubleLatin1(text.data(), int(text.size()), &ok);
        const double expected = strtod_l(text.c_str(), nullptr, c);
        // Comparing bits also demands the right sign of zero, for instance for "-0.0".
        if (bitsOf(v) != bitsOf(expected) || !ok) {
            if (first.empty())
                first = text;
            ++wrong;
        }
    }
    freelocale(c);
    EXPECT_EQ(wrong, 0) << "first: " << first;
}

TEST(ParseDoubleUtf16, SpecialWords)
{
    bool ok;
    // NULL is the pattern with all bits set, which is itself a NaN, so only the bits tell it from
    // the result of "nan". A leading minus changes neither.
    EXPECT_EQ(bitsOf(utf16("NULL", &ok)), ~uint64_t(0));
    EXPECT_TRUE(ok);
    EXPECT_EQ(bitsOf(utf16("-null", &ok)), ~uint64_t(0));
    EXPECT_EQ(bitsOf(utf16("nan", &ok)), 0xFFF8000000000000ull);
    EXPECT_EQ(bitsOf(utf16("-NaN", &ok)), 0xFFF8000000000000ull);
    EXPECT_EQ(utf16("nanx", &ok), NOT_PARSED);
}

TEST(ParseDoubleAscii, Cases)
{
    // Differs from the UTF-16 parser in several cases: empty text gives NOT_PARSED instead of
    // EMPTY_TEXT, "infinity" is recognised, and the byte 0xAD is no minus sign.
    const struct {
        const char* text;
        double value;
        bool ok;
    } cases[] = {
        {"", NOT_PARSED, false},
        {"  ", NOT_PARSED, false},
        {"17", 17, true},
        {"0", 0, true},
        {"4294967295", 4294967295.0, true},
        {"-3", -3, true},
        {"2.5", 2.5, true},
        {"1e3", 1000, true},
        {"ab", NOT_PARSED, false},
        {"null", NOT_PARSED, false},
        {"infinity", INFINITY, false},
        {"\xAD" "5", NOT_PARSED, false},
        {"0.000000000000000000001", 1e-21, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        bool ok = !c.ok;
        EXPECT_EQ(parseDoubleAscii(c.text, &ok), c.value);
        EXPECT_EQ(ok, c.ok);
    }
    bool ok;
    // Here trailing letters do not spoil the word, whereas the UTF-16 parser returns NOT_PARSED
    // for the same text.
    EXPECT_TRUE(std::isnan(parseDoubleAscii("nanx", &ok)));
}
