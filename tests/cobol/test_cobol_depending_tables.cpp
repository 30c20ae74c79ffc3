// Tables whose number of occurrences a field of the record gives: the
// columns of all occurrences, NULL beyond the count, and the items after a
// table in their place or moved up with it.
#include "byte_cases.h"

using namespace cobolfixture;

namespace {

class DependingTables : public ByteCases {};

const QByteArray kOne = "       01  REC.\n"
                        "           05  CNT   PIC 9.\n"
                        "           05  T     OCCURS 1 TO 3 TIMES DEPENDING ON CNT.\n"
                        "               10  TV  PIC XX.\n"
                        "           05  TAIL  PIC X(2).\n";

const QByteArray kTwo = "       01  REC.\n"
                        "           05  C1    PIC 9.\n"
                        "           05  T1    OCCURS 2 DEPENDING ON C1.\n"
                        "               10  A  PIC X.\n"
                        "           05  C2    PIC 9.\n"
                        "           05  T2    OCCURS 0 TO 2 DEPENDING ON C2 INDEXED BY T2-IX.\n"
                        "               10  B  PIC X.\n"
                        "           05  TAIL  PIC X.\n";

TEST_F(DependingTables, CountsFromTheRecord)
{
    const QStringList one = {"CNT", "TV-1", "TV-2", "TV-3", "TAIL"};
    const QString N = QStringLiteral("<NULL>");
    const ByteCase cases[] = {
        {"records keep the room of every occurrence by default", kOne, "2aabb  zz3aabbccyy", "", one,
         {{"2", "aa", "bb", N, "zz"}, {"3", "aa", "bb", "cc", "yy"}}},
        {"variable-size-occurs = yes: the record as long as its count", kOne, "2aabbzz1aayy3aabbccxx",
         "variable-size-occurs = yes\n", one,
         {{"2", "aa", "bb", N, "zz"}, {"1", "aa", N, N, "yy"}, {"3", "aa", "bb", "cc", "xx"}}},
        {"two tables, the second count after the first table", kTwo, "1a2bcZ00Y2xy0W", "variable-size-occurs = yes\n",
         {"C1", "A-1", "A-2", "C2", "B-1", "B-2", "TAIL"},
         {{"1", "a", N, "2", "b", "c", "Z"}, {"0", N, N, "0", N, N, "Y"}, {"2", "x", "y", "0", N, N, "W"}}},
        {"a packed count", "       01  REC.\n           05  CNT  PIC S9(3) COMP-3.\n"
                           "           05  V    PIC X OCCURS 0 TO 3 DEPENDING ON CNT.\n",
         hex("002C") + "ab ", "", {"CNT", "V-1", "V-2", "V-3"}, {{"2", "a", "b", N}}},
        {"a count below the least", kOne, "0aabbcczz", "", {}, {},
         "record 1, column 1, field CNT: the count 0 of T is outside 1 to 3"},
        {"a count above the most", kOne, "2aabbcczz4aabbcczz", "", {}, {},
         "record 2, column 1, field CNT: the count 4 of T is outside 1 to 3"},
        {"a count that is no number", kOne, "xaabbcczz", "", {}, {}, "record 1, column 1, field CNT: the byte 0x78"},
        {"a variable record cut short", kOne, "2aab", "variable-size-occurs = yes\n", {}, {},
         "record 1 is short: the file ends after 4 of its 7 bytes"},
        {"OCCURS 0 TO n without a count field", "       01  REC.\n           05  V  PIC X OCCURS 0 TO 3.\n", "",
         "", {}, {}, "OCCURS 0 TO 3 needs DEPENDING ON the field that gives the count"},
    };
    for (const ByteCase& c : cases)
        check(c);
}

TEST_F(DependingTables, OccursOneIsNumberedLikeAnyTable)
{
    const ByteCase c{"OCCURS 1", "       01  REC.\n           05  G  OCCURS 1.\n               10  V  PIC X.\n"
                                 "           05  W  PIC X OCCURS 1 TIMES.\n",
                     "ab", "", {"V-1", "W-1"}, {{"a", "b"}}};
    check(c);
}

} // namespace
