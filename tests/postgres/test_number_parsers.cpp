// The connector's two text-to-double parsers.
#include "postgres/number_parsers.h"

#include <QString>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace pgnumber;

namespace {

// Feeds tables of short texts to the two parsers and compares the returned double and the ok flag
// separately, since neither implies the other: "." gives 0 and "inf" gives infinity, both with ok
// false. Texts for the UTF-16 parser pass through a QString adapter. Results that are NaN equal
// nothing, not even themselves, so they are compared as raw bits or with isnan.
uint64_t bitsOf(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}

double utf16(const QString& text, bool* ok)
{
    // The pointer refers to the buffer of text, which the caller keeps alive for the whole call;
    // the length goes along in UTF-16 units.
    return parseDoubleUtf16(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), ok);
}

} // namespace

TEST(ParseDoubleUtf16, Cases)
{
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
        {"1e400", DBL_MAX, true},
        {"-1e400", -DBL_MAX, true},
        {"1e-400", 2.2250738585072014e-308, true},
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
        // Starts as the opposite of the expected flag, so a parser that never sets ok fails the
        // case.
        bool ok = !c.ok;
        const double v = utf16(c.text, &ok);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(ok, c.ok);
    }
}

TEST(ParseDoubleUtf16, LongDigitStrings)
{
    // Digits are summed as doubles: close to, not always exactly, the nearest.
    bool ok;
    EXPECT_NEAR(utf16("3.14159265358979323846", &ok), 3.141592653589793, 1e-15);
    // Doubles near 1.2e29 lie 2^44, about 1.8e13, apart, so 1e14 allows an error of some five
    // steps.
    EXPECT_NEAR(utf16("123456789012345678901234567890", &ok), 1.2345678901234568e29, 1e14);
    // Only 17 fraction digits count.
    EXPECT_EQ(utf16("0.1234567890123456789999", &ok), utf16("0.12345678901234567", &ok));
}

TEST(ParseDoubleUtf16, SpecialWords)
{
    bool ok;
    // All 64 bits set is itself a NaN, so only its bits can tell it from the plain NaN expected
    // for "nan".
    EXPECT_EQ(bitsOf(utf16("NULL", &ok)), ~uint64_t(0));
    EXPECT_TRUE(ok);
    EXPECT_EQ(bitsOf(utf16("-null", &ok)), ~uint64_t(0));
    EXPECT_EQ(bitsOf(utf16("nan", &ok)), 0xFFF8000000000000ull);
    EXPECT_EQ(bitsOf(utf16("-NaN", &ok)), 0xFFF8000000000000ull);
    EXPECT_EQ(utf16("nanx", &ok), NOT_PARSED);
}

TEST(ParseDoubleAscii, Cases)
{
    // An empty or blank text gives NOT_PARSED here, not EMPTY_TEXT, and "null" is no special word.
    // The literal "\xAD" "5" is split because the hex escape would otherwise take in the 5 as a
    // further digit.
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
    // Trailing text after "nan" is accepted here, while the UTF-16 parser answers NOT_PARSED for
    // the same word.
    EXPECT_TRUE(std::isnan(parseDoubleAscii("nanx", &ok)));
}
