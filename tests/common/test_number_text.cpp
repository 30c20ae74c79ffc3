// Numbers as text and back: correctly rounded, shortest, and the same bytes
// under a locale whose decimal mark is a comma.
#include "common/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <locale.h>
#include <random>
#include <string>

using namespace numbertext;

namespace {

uint64_t bitsOf(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}

std::string shortest(double v)
{
    char text[kMaxNumberText];
    return std::string(text, formatNumber(v, text));
}

// The C library's correctly rounded reading in the C locale.
double cRead(const std::string& text)
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return strtod_l(text.c_str(), nullptr, c);
}

// Runs the test body under a comma-decimal locale, as Qt sets it from
// LC_ALL=de_DE.UTF-8.
class CommaLocale {
public:
    CommaLocale()
    {
        const char* old = std::setlocale(LC_ALL, nullptr);
        saved = old ? old : "C";
        ok = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~CommaLocale() { std::setlocale(LC_ALL, saved.c_str()); }
    bool ok = false;

private:
    std::string saved;
};

} // namespace

TEST(NumberText, DecimalsReadAsTheNearestDouble)
{
    const struct {
        const char* name;
        const char* text;
        double value;
        size_t used; // characters that are the number
    } cases[] = {
        {"largest double stays finite", "1.7976931348623157e308", DBL_MAX, 22},
        {"far below the smallest is zero", "1e-1000", 0.0, 7},
        {"negative underflow keeps its sign", "-1e-1000", -0.0, 8},
        {"above the largest is infinite", "1e400", INFINITY, 5},
        {"smallest subnormal", "4.9406564584124654e-324", 4.9406564584124654e-324, 23},
        {"half the smallest subnormal rounds to zero", "2.4703282292062327e-324", 0.0, 23},
        {"sum of tenths", "0.30000000000000004", 0.30000000000000004, 19},
        {"exponent with sign and no digits stops before it", "1e+", 1.0, 1},
        {"fraction without integer part", ".5x", 0.5, 2},
        {"exponent too long to hold", "0.1e-99999999999999999999", 0.0, 25},
        {"hexadecimal is not read", "0x10", 0.0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double v = 42;
        const char* end = readDecimal(c.text, c.text + std::strlen(c.text), &v);
        EXPECT_EQ(size_t(end - c.text), c.used);
        EXPECT_EQ(bitsOf(v), bitsOf(c.value)) << v;
    }
    // Long texts are read as the C library reads them.
    for (const std::string& text : {std::string(400, '9'), "-" + std::string(400, '9'),
                                    std::string("1234567890123456789012345678901234567890.123456789012345678901234567890"),
                                    "0." + std::string(330, '0') + "1", "2." + std::string(5000, '3') + "e-310"}) {
        double v = 42;
        EXPECT_EQ(readDecimal(text.data(), text.data() + text.size(), &v), text.data() + text.size());
        EXPECT_EQ(bitsOf(v), bitsOf(cRead(text))) << text.substr(0, 20);
    }
    for (const char* none : {"", "-", ".", "inf", "nan", "+1", "--1", "e5"}) {
        double v = 42;
        EXPECT_EQ(readDecimal(none, none + std::strlen(none), &v), none) << none;
        EXPECT_EQ(v, 42) << none;
    }
}

TEST(NumberText, CsvNumbersAndTheirRanges)
{
    const struct {
        const char* name;
        const char* text;
        Parse result;
        double value;
    } cases[] = {
        {"blanks and plus", " +2.25 ", Parse::Ok, 2.25},
        {"largest", "1.7976931348623157e308", Parse::Ok, DBL_MAX},
        {"too large", "1e400", Parse::OutOfRange, 0},
        {"too large negative", "-1e400", Parse::OutOfRange, 0},
        {"too small is zero", "1e-400", Parse::Ok, 0.0},
        {"infinity word", "-inf", Parse::Ok, -INFINITY},
        {"comma is no decimal mark", "1,5", Parse::NotANumber, 0},
        {"trailing text", "1.5x", Parse::NotANumber, 0},
        {"two signs", "+-1", Parse::NotANumber, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double v = 0;
        EXPECT_EQ(parseNumber(c.text, std::strlen(c.text), &v), c.result);
        if (c.result == Parse::Ok) {
            EXPECT_EQ(bitsOf(v), bitsOf(c.value));
        }
    }
}

TEST(NumberText, ShortestTextReadsBackTheSameDouble)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {DBL_MAX, "1.7976931348623157e+308"},
        {-DBL_MAX, "-1.7976931348623157e+308"},
        {0.30000000000000004, "0.30000000000000004"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"},
        {-2.2250738585072014e-308, "-2.2250738585072014e-308"},
        {1.5, "1.5"},
        {1.5e45, "1.5e+45"},
        {0.0, "0"},
        {-0.0, "-0"},
        // Plain digits for 1e-7 <= |x| < 1e21, an exponent outside.
        {1e5, "100000"},
        {-1e5, "-100000"},
        {123456.789, "123456.789"},
        {1e20, "100000000000000000000"},
        {-1e20, "-100000000000000000000"},
        {1e21, "1e+21"},
        {9.999999999999999e20, "999999999999999900000"},
        {1.5e-7, "0.00000015"},
        {1e-7, "0.0000001"},
        {-1.2345678901234566e-7, "-0.00000012345678901234566"},
        {9.99e-8, "9.99e-08"},
        {0.1, "0.1"},
        {-0.1, "-0.1"},
        {9007199254740992.0, "9007199254740992"},
        {9007199254740994.0, "9007199254740994"},
        {1234567890123456.7, "1234567890123456.8"},
        {0.12345678901234568, "0.12345678901234568"},
        {-98765.432109876543, "-98765.43210987654"},
        {5e-324, "5e-324"},
        {-5e-324, "-5e-324"},
        {NAN, "nan"},
        {-INFINITY, "-inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortest(c.value), c.text);
        if (std::isfinite(c.value)) {
            EXPECT_LE(std::strlen(c.text), kMaxFiniteNumberText);
        }
    }
    std::mt19937_64 random(7);
    for (int i = 0; i < 50000; ++i) {
        uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, 8);
        if (!std::isfinite(v))
            continue;
        const std::string text = shortest(v);
        ASSERT_LE(text.size(), kMaxFiniteNumberText) << text;
        double back = 0;
        ASSERT_EQ(readDecimal(text.data(), text.data() + text.size(), &back), text.data() + text.size()) << text;
        ASSERT_EQ(bitsOf(back), bitsOf(v)) << text;
        ASSERT_EQ(bitsOf(cRead(text)), bitsOf(v)) << text;
    }
}

// The digits are the shortest ones (those of the exponent form), plain or
// not: over the magnitudes around both bounds of the plain range.
TEST(NumberText, PlainTextKeepsTheShortestDigits)
{
    const auto digitsOf = [](const std::string& text) {
        std::string digits;
        for (char c : text) {
            if (c == 'e')
                break;
            if (c >= '0' && c <= '9')
                digits += c;
        }
        const size_t first = digits.find_first_not_of('0');
        digits = first == std::string::npos ? std::string() : digits.substr(first);
        const size_t last = digits.find_last_not_of('0');
        return last == std::string::npos ? std::string() : digits.substr(0, last + 1);
    };
    std::mt19937_64 random(11);
    for (int i = 0; i < 200000; ++i) {
        const double v = std::ldexp(double(random() >> 11), int(random() % 140) - 110) * (i % 2 ? -1 : 1);
        char sci[64];
        const std::string exponentForm(sci, std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific).ptr);
        const std::string text = shortest(v);
        ASSERT_EQ(digitsOf(text), digitsOf(exponentForm)) << text << " " << exponentForm;
        const double m = std::fabs(v);
        ASSERT_EQ(text.find('e') == std::string::npos, m >= 1e-7 && m < 1e21) << text;
    }
}

TEST(NumberText, SameBytesUnderACommaLocale)
{
    const double values[] = {1.5, -2.25, 1.5e45, 0.30000000000000004, DBL_MAX, 5e-324};
    std::string inC;
    for (double v : values)
        inC += shortest(v) + ";";
    CommaLocale comma;
    ASSERT_TRUE(comma.ok) << "the locale de_DE.UTF-8 is missing: run scripts/install-packages.sh as root";
    // The process's own formatting now writes a comma.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5");
    std::string inComma;
    for (double v : values)
        inComma += shortest(v) + ";";
    EXPECT_EQ(inComma, inC);
    double v = 0;
    EXPECT_EQ(parseNumber("2.25", 4, &v), Parse::Ok);
    EXPECT_EQ(v, 2.25);
    EXPECT_EQ(parseNumber("2,25", 4, &v), Parse::NotANumber);
}
