// Qualified data names (N OF G1 IN REC) wherever the copybook or the FDD
// file names an item: DEPENDING ON, REDEFINES, segment-field and
// record-length-field; a name that several items have, unqualified, is
// refused.
#include "copybook_cases.h"

using namespace copybookcases;

namespace {

class QualifiedNames : public CopybookCases {};

// Two groups, each with a count N; the table counts by one of them.
QByteArray twoCounts(const QByteArray& dependingOn)
{
    return "       01  REC.\n"
           "           05  G1.\n"
           "               10  N     PIC 9.\n"
           "           05  G2.\n"
           "               10  N     PIC 9.\n"
           "           05  T  PIC XX OCCURS 0 TO 3 DEPENDING ON " +
           dependingOn + ".\n";
}

TEST_F(QualifiedNames, DependingOnTheQualifiedCount)
{
    const CopybookCase cases[] = {
        {"N OF G1: G1's count, not the last N before the table", twoCounts("N OF G1"), "13aabbcc", "",
         {"N", "N", "T-1", "T-2", "T-3"}, {{"1", "3", "aa", N, N}}},
        {"N IN G2", twoCounts("N IN G2"), "13aabbcc", "", {}, {{"1", "3", "aa", "bb", "cc"}}},
        {"several levels: N OF G1 IN REC", twoCounts("N OF G1 IN REC"), "23aabbcc", "", {},
         {{"2", "3", "aa", "bb", N}}},
        {"a qualifier further out than the group it skips", twoCounts("N OF REC"), "", "", {}, {},
         "line 6: DEPENDING ON N OF REC: 2 items have that name (line 3, line 5); qualify it with OF and the "
         "group it lies in"},
        {"N alone names two items", twoCounts("N"), "", "", {}, {},
         "line 6: DEPENDING ON N: 2 items have that name (line 3, line 5)"},
        {"a qualifier that holds no N", twoCounts("N OF T"), "", "", {}, {},
         "line 6: DEPENDING ON N OF T: no item of that name comes before the table"},
        {"qualifiers in the wrong order", twoCounts("N OF REC OF G1"), "", "", {}, {},
         "line 6: DEPENDING ON N OF REC OF G1: no item of that name"},
        {"OF without a group", twoCounts("N OF"), "", "", {}, {}, "line 6: DEPENDING ON N OF without a group name"},
    };
    for (const CopybookCase& c : cases)
        check(c);
}

// GnuCOBOL resolves N OF G1 the same way: the record it writes with G1's N
// at 1 and G2's at 3 reads back with one occurrence.
TEST_F(QualifiedNames, GnuCobolWritesTheQualifiedTable)
{
    const QByteArray copybook = twoCounts("N OF G1");
    const QByteArray data = gnucobolRecord(copybook, "           MOVE 1 TO N OF G1\n"
                                                     "           MOVE 3 TO N OF G2\n"
                                                     "           MOVE \"aa\" TO T(1)\n");
    ASSERT_EQ(data, QByteArray("13aa"));
    check({"written by GnuCOBOL", copybook, data, "variable-size-occurs = yes\n", {}, {{"1", "3", "aa", N, N}}});
}

const QByteArray kRedefined = "       01  REC.\n"
                              "           05  G1.\n"
                              "               10  A     PIC X(2).\n"
                              "               10  B REDEFINES A OF G1 PIC 99.\n"
                              "           05  G2.\n"
                              "               10  A     PIC X(2).\n"
                              "               10  C REDEFINES A IN G2 IN REC PIC 99.\n";

TEST_F(QualifiedNames, RedefinesSegmentAndLengthFields)
{
    const QByteArray types = "       01  REC.\n"
                             "           05  HDR.\n"
                             "               10  KIND  PIC X.\n"
                             "               10  LEN   PIC 9.\n"
                             "           05  BODY.\n"
                             "               10  KIND  PIC X.\n"
                             "               10  LEN   PIC 9.\n"
                             "           05  A-PART.\n"
                             "               10  A-VAL PIC X(2).\n"
                             "           05  B-PART REDEFINES A-PART.\n"
                             "               10  B-VAL PIC 9(2).\n";
    const CopybookCase cases[] = {
        {"REDEFINES with qualifiers", kRedefined, "abcd", "", {"A", "A"}, {{"ab", "cd"}}},
        {"REDEFINES whose qualifier is not the item's group",
         "       01  REC.\n           05  G1.\n               10  A  PIC X.\n"
         "               10  B REDEFINES A OF G2 PIC 9.\n",
         "", "", {}, {}, "line 4: REDEFINES A OF G2 does not name the item before it at the same level"},
        {"segment-field qualified", types, "A5x6abB5y612", "segment-field = KIND OF BODY\nsegment = x : A-PART\n"
         "segment = y : B-PART\n",
         {"KIND", "LEN", "KIND", "LEN", "A-VAL", "B-VAL"},
         {{"A", "5", "x", "6", "ab", N}, {"B", "5", "y", "6", N, "12"}}},
        {"segment-field of a name two items have", types, "", "segment-field = KIND\nsegment = x : A-PART\n", {}, {},
         "the segment-field KIND: 2 items have that name (line 3, line 6); qualify it"},
        {"record-length-field qualified", types, "A3xB6y512", "record-length-field = LEN IN HDR\n",
         {"KIND", "LEN", "KIND", "LEN", "A-VAL"}, {{"A", "3", "x", N, N}, {"B", "6", "y", "5", "12"}}},
        {"record-length-field of a name two items have", types, "", "record-length-field = LEN\n", {}, {},
         "the record-length-field LEN: 2 items have that name"},
        {"an FDD name that is not a data name", types, "", "record-length-field = LEN OF\n", {}, {},
         "the record-length-field LEN OF is no data name"},
    };
    for (const CopybookCase& c : cases)
        check(c);
}

} // namespace
