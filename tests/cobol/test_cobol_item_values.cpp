// Values of national, native binary, signed edited, floating-point and large
// binary items, from bytes built after each format's definition.
#include "byte_cases.h"

using namespace cobolfixture;

namespace {

const QString kNull = QStringLiteral("<NULL>");

class ItemValues : public ByteCases {};

TEST_F(ItemValues, NationalItemsAreTwoBytesACharacter)
{
    const QByteArray cpy = "       01  REC.\n           05  NAME  PIC N(3).\n           05  CODE  PIC X(2).\n";
    const QString aeiou = QString::fromUtf8("Ab\xC3\x84");
    const ByteCase cases[] = {
        {"big-endian UTF-16 by default, the item after it in its place", cpy,
         hex("0041 0062 00C4") + "xy" + hex("0031 0032 0020") + "zz", "", {"NAME", "CODE"},
         {{aeiou, "xy"}, {"12 ", "zz"}}},
        {"little-endian when the FDD says so", cpy, hex("4100 6200 C400") + "xy", "national-byte-order = little\n",
         {}, {{aeiou, "xy"}}},
        {"USAGE NATIONAL and a character outside the basic plane",
         "       01  REC.\n           05  NAME  PIC N(2) USAGE NATIONAL.\n           05  CODE  PIC X.\n",
         hex("D83D DE00") + "x", "", {}, {{QString::fromUtf8("\xF0\x9F\x98\x80"), "x"}}},
        {"national in an EBCDIC file stays UTF-16", cpy, hex("0041 0062 00C4 A7A8"), "", {}, {{aeiou, "xy"}},
         QString(), "fixed", "ebcdic"},
        {"a record of 3 characters' bytes", cpy, hex("0041 0062 00C4") + "xy" + "z",
         "", {}, {}, "record 2 is short: the file ends after 1 of its 8 bytes"},
    };
    for (const ByteCase& c : cases)
        check(c);
}

TEST_F(ItemValues, NativeBinaryFollowsTheAlphabetUnlessTheFddSays)
{
    const QByteArray cpy = "       01  REC.\n           05  N  PIC S9(4) COMP-5.\n           05  U  PIC 9(9) COMP-5.\n";
    // -2 and 123456 (0x0001E240).
    const ByteCase cases[] = {
        {"EBCDIC file: big-endian", cpy, hex("FFFE 0001E240"), "", {}, {{"-2", "123456"}}, QString(), "fixed",
         "ebcdic"},
        {"ASCII file: little-endian", cpy, hex("FEFF 40E20100"), "", {}, {{"-2", "123456"}}},
        {"EBCDIC file, native-byte-order = little", cpy, hex("FEFF 40E20100"), "native-byte-order = little\n", {},
         {{"-2", "123456"}}, QString(), "fixed", "ebcdic"},
        {"ASCII file, native-byte-order = big", cpy, hex("FFFE 0001E240"), "native-byte-order = big\n", {},
         {{"-2", "123456"}}},
        {"COMP stays big-endian in an ASCII file",
         "       01  REC.\n           05  N  PIC S9(4) COMP.\n", hex("FFFE"), "native-byte-order = little\n", {},
         {{"-2"}}},
        {"a byte order that is none", cpy, hex("FEFF 40E20100"), "native-byte-order = middle\n", {}, {},
         "'middle' is not a value of 'native-byte-order'"},
    };
    for (const ByteCase& c : cases)
        check(c);
}

TEST_F(ItemValues, SignInAnEditedPictureGivesTheSignedNumber)
{
    const QByteArray cpy = "       01  REC.\n           05  A  PIC S9(3).99.\n";
    const ByteCase cases[] = {
        {"ASCII overpunch p-y in the last digit", cpy, "305.0s", "", {"A"}, {{"-305.03"}}},
        {"letters overpunch: L is -3", cpy, "305.0L", "overpunch = ebcdic-letters\n", {}, {{"-305.03"}}},
        {"EBCDIC zone D is negative", cpy, hex("F3F0F5 4B F0D3"), "", {}, {{"-305.03"}}, QString(), "fixed",
         "ebcdic"},
        {"positive without a sign", cpy, "012.34", "", {}, {{"12.34"}}},
        {"a separate leading sign",
         "       01  REC.\n           05  A  PIC S99.99 SIGN LEADING SEPARATE.\n", "-12.50", "", {},
         {{"-12.50"}}},
        {"another byte where the point is", cpy, "305,0s", "", {}, {},
         "the byte 0x2C at position 4 is not the picture's \".\""},
    };
    for (const ByteCase& c : cases)
        check(c);
}

TEST_F(ItemValues, FloatingPointItems)
{
    const QByteArray cpy = "       01  REC.\n           05  S  COMP-1.\n           05  L  COMP-2.\n";
    // IBM hexadecimal floating point: sign bit, exponent of 16 excess 64 in
    // 7 bits, then a fraction of 24 (COMP-1) or 56 (COMP-2) bits, the
    // value 0.fraction * 16^(exponent - 64).
    const ByteCase cases[] = {
        {"IBM zero and one: 0x41 0.1 * 16^1", cpy, hex("00000000 4110000000000000"), "", {"S", "L"},
         {{"0", "1"}}, QString(), "fixed", "ebcdic"},
        {"IBM negative: -0x0.18 * 16 = -1.5, -0x0.648 * 16^2 = -100.5", cpy, hex("C1180000 C264800000000000"), "",
         {}, {{"-1.5", "-100.5"}}, QString(), "fixed", "ebcdic"},
        {"IBM largest: (1 - 16^-6) * 16^63, (1 - 16^-14) * 16^63 rounds to 2^252", cpy,
         hex("7FFFFFFF 7FFFFFFFFFFFFFFF"), "", {}, {{"7.2370051459731155e+75", "7.237005577332262e+75"}},
         QString(), "fixed", "ebcdic"},
        {"IBM smallest normal: 0x0.1 * 16^-64 = 2^-260", cpy, hex("00100000 0010000000000000"), "", {},
         {{"5.397605346934028e-79", "5.397605346934028e-79"}}, QString(), "fixed", "ebcdic"},
        {"IBM unnormalised: 0x0.0001 * 16^2 = 2^-8; 0x0.1999999999999A / 16 is the double 0.1", cpy,
         hex("42000100 401999999999999A"), "", {}, {{"0.00390625", "0.1"}}, QString(), "fixed", "ebcdic"},
        {"IBM negative zero is zero", cpy, hex("80000000 8000000000000000"), "", {}, {{"0", "0"}}, QString(),
         "fixed", "ebcdic"},
        {"IEEE little-endian in ASCII files", cpy, hex("0000C03F 9A9999999999B9BF"), "", {}, {{"1.5", "-0.1"}}},
        {"IEEE big-endian when the FDD says so", cpy, hex("3FC00000 BFB999999999999A"), "float-format = ieee-big\n",
         {}, {{"1.5", "-0.1"}}, QString(), "fixed", "ebcdic"},
        {"IBM in an ASCII file when the FDD says so", cpy, hex("C1180000 4110000000000000"),
         "float-format = ibm-hex\n", {}, {{"-1.5", "1"}}},
        {"shortest text of the single value", cpy, hex("CDCCCC3D 0000000000000000"), "", {}, {{"0.1", "0"}}},
        {"NaN holds no number", cpy, hex("0000C07F 0000000000000000"), "", {}, {},
         "the bytes hold no number (infinity or NaN)"},
        {"COMP-1 with a picture", "       01  REC.\n           05  S  PIC 9(4) COMP-1.\n", "", "", {}, {},
         "S is COMP-1 or COMP-2, which takes no PICTURE"},
    };
    for (const ByteCase& c : cases)
        check(c);
}

TEST_F(ItemValues, BinaryItemsBeyondEighteenDigitsAreExact)
{
    // The fewest bytes whose range holds every value of the digits: 19-21
    // signed digits 9 bytes (2^71 > 10^21), 38 digits 16; then a tail that
    // shows where the item ends.
    struct Item {
        const char* guards;
        const char* picture;
        const char* bytes;
        const char* value;
    };
    const Item items[] = {
        {"20 signed digits in 9 bytes", "S9(20) COMP", "FF54AB567314E0F52E", "-12345678901234567890"},
        {"38 unsigned digits in 16 bytes", "9(38) COMP", "4B3B4CA85A86C47A098A223FFFFFFFFF",
         "99999999999999999999999999999999999999"},
        {"38 signed digits in 16 bytes", "S9(38) BINARY", "B4C4B357A5793B85F675DDC000000001",
         "-99999999999999999999999999999999999999"},
        {"COMP-5 of 19 digits little-endian in 9 bytes", "S9(19) COMP-5", "FFFFE7890423C78A00",
         "9999999999999999999"},
        {"32 digits with decimals in 14 bytes", "S9(30)V99 COMP", "F9E9C199A41483595D1E59BDBB35",
         "-1234567890123456789012345678901.23"},
    };
    for (const Item& item : items) {
        const ByteCase c{item.guards,
                         QByteArray("       01  REC.\n           05  B  PIC ") + item.picture +
                             ".\n           05  T  PIC X(2).\n",
                         hex(item.bytes) + "ok", "", {"B", "T"}, {{item.value, "ok"}}};
        check(c);
    }
    const ByteCase sixteen{"large-binary-size = 16: 16 bytes for 20 digits",
                           "       01  REC.\n           05  B  PIC S9(20) COMP.\n           05  T  PIC X(2).\n",
                           hex("FFFFFFFFFFFFFFFF FFFFFFFFFFFFFFFE") + "ok", "large-binary-size = 16\n", {},
                           {{"-2", "ok"}}};
    check(sixteen);
}

TEST_F(ItemValues, CodePagesThroughIconv)
{
    // Bytes whose characters differ between the code pages, from their
    // published charts; the zoned digits after them are the same in all.
    struct Page {
        const char* alphabet;
        const char* name; // empty: no code-page key
        const char* bytes;
        const char* text; // UTF-8
    };
    const Page pages[] = {
        {"ebcdic", "", "4A5A9F", "\xC2\xA2!\xC2\xA4"},
        {"ebcdic", "IBM037", "4A5A9F", "\xC2\xA2!\xC2\xA4"},
        {"ebcdic", "IBM273", "4A5AC0", "\xC3\x84\xC3\x9C\xC3\xA4"},
        {"ebcdic", "IBM277", "7B7C5B", "\xC3\x86\xC3\x98\xC3\x85"},
        {"ebcdic", "IBM278", "7B7C5B", "\xC3\x84\xC3\x96\xC3\x85"},
        {"ebcdic", "IBM280", "7B4040", "\xC2\xA3  "},
        {"ebcdic", "IBM284", "7B4040", "\xC3\x91  "},
        {"ebcdic", "IBM285", "5B4040", "\xC2\xA3  "},
        {"ebcdic", "IBM297", "7C4040", "\xC3\xA0  "},
        {"ebcdic", "IBM500", "4A5A40", "[] "},
        {"ebcdic", "IBM871", "794040", "\xC3\xB0  "},
        {"ebcdic", "IBM1047", "ADBD40", "[] "},
        {"ebcdic", "ibm1140", "9F4040", "\xE2\x82\xAC  "},
        {"ebcdic", "IBM1141", "9F4040", "\xE2\x82\xAC  "},
        {"ebcdic", "IBM1149", "9F4040", "\xE2\x82\xAC  "},
        {"ascii", "", "E98020", "\xC3\xA9\xC2\x80 "},
        {"ascii", "ISO-8859-1", "E98020", "\xC3\xA9\xC2\x80 "},
        {"ascii", "WINDOWS-1252", "E98020", "\xC3\xA9\xE2\x82\xAC "},
        {"ascii", "UTF-8", "C3A921", "\xC3\xA9!"},
        {"ascii", "UTF-8", "41FF42", "A\xEF\xBF\xBD" "B"},
    };
    const QByteArray cpy = "       01  REC.\n           05  T  PIC X(3).\n           05  Q  PIC 9(2).\n";
    for (const Page& p : pages) {
        const bool ebcdic = QByteArray(p.alphabet) == "ebcdic";
        const ByteCase c{p.name, cpy, hex(p.bytes) + (ebcdic ? hex("F4F2") : QByteArray("42")),
                         *p.name ? "code-page = " + QByteArray(p.name) + "\n" : QByteArray(), {},
                         {{QString::fromUtf8(p.text), "42"}}, QString(), "fixed", p.alphabet};
        check(c);
    }
    const ByteCase unknown{"a name iconv does not know", cpy, "", "code-page = IBM-NOSUCH\n", {}, {},
                           "line 5: the code page 'IBM-NOSUCH' is not one the C library's iconv knows"};
    check(unknown);
}

TEST_F(ItemValues, CodePagesThatHoldCharactersBackOrGiveSeveral)
{
    // Hebrew letters may take points after them, so CP1255 and CP1258 hold a
    // letter back until the next byte; TSCII gives four characters for the
    // ligature byte 0x82. Every item ends its sequence, and a byte the page
    // does not hold comes after what was held back.
    const QByteArray cpy = "       01  REC.\n           05  T  PIC X(4).\n           05  Q  PIC 9(2).\n";
    const QByteArray one = "       01  REC.\n           05  T  PIC X.\n           05  Q  PIC 9(2).\n";
    const QString alef = QString::fromUtf8("\xD7\x90");
    const ByteCase cases[] = {
        {"CP1255: the last letter of the item", cpy, hex("6162E0E0") + "42", "code-page = CP1255\n", {},
         {{"ab" + alef + alef, "42"}}},
        {"CP1255: a letter held back before a byte the page does not hold", cpy, hex("61E0FF20") + "42",
         "code-page = CP1255\n", {}, {{"a" + alef + QChar(0xFFFD) + " ", "42"}}},
        {"CP1258", cpy, hex("6162E0E0") + "42", "code-page = CP1258\n", {},
         {{QString::fromUtf8("ab\xC3\xA0\xC3\xA0"), "42"}}},
        {"TSCII: four characters for one byte", one, hex("82") + "42" + hex("AB") + "07", "code-page = TSCII\n", {},
         {{QString::fromUtf8("\xE0\xAE\xB8\xE0\xAF\x8D\xE0\xAE\xB0\xE0\xAF\x80"), "42"},
          {QString::fromUtf8("\xE0\xAE\x85"), "7"}}},
    };
    for (const ByteCase& c : cases)
        check(c);
}

TEST_F(ItemValues, SegmentValuesInACodePageThatHoldsLettersBack)
{
    const QByteArray cpy = "       01  REC.\n"
                           "           05  REC-TYPE  PIC X.\n"
                           "           05  COMPANY.\n"
                           "               10  NAME  PIC X(6).\n"
                           "           05  PERSON REDEFINES COMPANY.\n"
                           "               10  NAME  PIC X(3).\n"
                           "               10  AGE   PIC 9(3).\n";
    const QString N = QStringLiteral("<NULL>");
    const ByteCase c{"CP1255 segment values", cpy, hex("E0") + "Acme  " + hex("E1") + "Bob042",
                     "code-page = CP1255\nsegment-field = REC-TYPE\nsegment = \xD7\x90 : COMPANY\n"
                     "segment = \xD7\x91 : PERSON\n",
                     {"REC-TYPE", "COMPANY-NAME", "PERSON-NAME", "AGE"},
                     {{QString::fromUtf8("\xD7\x90"), "Acme  ", N, N}, {QString::fromUtf8("\xD7\x91"), N, "Bob", "42"}}};
    check(c);
}

TEST_F(ItemValues, ScalingPositionsCountAsDigits)
{
    auto item = [](const char* picture) {
        return "       01  REC.\n           05  N  PIC " + QByteArray(picture) + ".\n";
    };
    const ByteCase cases[] = {
        {"zeros after the digits", item("9(3)P(35)"), "123", "", {}, {{"123" + QString(35, '0')}}},
        {"zeros before the digits", item("P(37)9"), "7", "", {}, {{"0." + QString(37, '0') + "7"}}},
        {"more than 38 positions on the right", item("9P(38)"), "1", "", {}, {},
         "the picture '9P(38)' has more than 38 digit positions (9s and Ps)"},
        {"a scale beyond 16 bits", item("9P(32769)"), "1", "", {}, {},
         "the picture '9P(32769)' has more than 38 digit positions (9s and Ps)"},
        {"more than 38 positions on the left", item("SP(38)9"), "1", "", {}, {},
         "the picture 'SP(38)9' has more than 38 digit positions (9s and Ps)"},
    };
    for (const ByteCase& c : cases)
        check(c);
}

} // namespace
