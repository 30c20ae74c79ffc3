// A DEPENDING ON table inside another table: columns named as for fixed
// nested tables; in each record an inner table has its own count in each
// occurrence of the outer one, and with variable-size-occurs each outer
// occurrence is as long as its own inner count makes it. (GnuCOBOL gives
// every outer occurrence the size of the first's count, so these bytes are
// made by hand.)
#include "copybook_cases.h"

using namespace copybookcases;

namespace {

class NestedDependingTables : public CopybookCases {};

const QByteArray kNested = "       01  REC.\n"
                           "           05  CNT                PIC 9.\n"
                           "           05  GRP OCCURS 0 TO 2 DEPENDING ON CNT.\n"
                           "               10  INNER-COUNT    PIC 9.\n"
                           "               10  INNER-GROUP OCCURS 0 TO 3 DEPENDING ON INNER-COUNT.\n"
                           "                   15  V          PIC XX.\n"
                           "           05  TAIL               PIC X(3).\n";
const QStringList kColumns = {"CNT",     "INNER-COUNT-1", "V-1-1", "V-1-2", "V-1-3", "INNER-COUNT-2",
                              "V-2-1",   "V-2-2",         "V-2-3", "TAIL"};

TEST_F(NestedDependingTables, EachOuterOccurrenceHasItsOwnCount)
{
    const QByteArray vso = "variable-size-occurs = yes\n";
    const CopybookCase cases[] = {
        {"largest room kept: counts make occurrences NULL", kNested,
         "21aa    3bbccddEND" "0" + QByteArray(14, ' ') + "END", "", kColumns,
         {{"2", "1", "aa", N, N, "3", "bb", "cc", "dd", "END"}, {"0", N, N, N, N, N, N, N, N, "END"}}},
        {"variable size: each occurrence as long as its inner count", kNested, "21aa3bbccddEND" "12bbccEND" "0END",
         vso, kColumns,
         {{"2", "1", "aa", N, N, "3", "bb", "cc", "dd", "END"}, {"1", "2", "bb", "cc", N, N, N, N, N, "END"},
          {"0", N, N, N, N, N, N, N, N, "END"}}},
        {"an inner count of an absent occurrence is not read", kNested, "10END", vso, {},
         {{"1", "0", N, N, N, N, N, N, N, "END"}}},
        {"an inner count out of range names its occurrence", kNested, "21aa4", vso, {}, {},
         "record 1, column 6, field INNER-COUNT-2: the count 4 of INNER-GROUP is outside 0 to 3"},
        {"an inner table that counts by another occurrence's field",
         "       01  REC.\n           05  GRP OCCURS 2.\n               10  N  PIC 9.\n"
         "           05  T  PIC X OCCURS 0 TO 2 DEPENDING ON N.\n",
         "", "", {}, {},
         "line 4: DEPENDING ON N: the count field lies in a table (GRP) that does not hold the table T"},
    };
    for (const CopybookCase& c : cases)
        check(c);
}

TEST_F(NestedDependingTables, InsideAFixedTable)
{
    const QByteArray fixedOuter = "       01  REC.\n"
                                  "           05  GRP OCCURS 2.\n"
                                  "               10  N      PIC 9.\n"
                                  "               10  T      PIC X OCCURS 0 TO 2 DEPENDING ON N OF GRP.\n"
                                  "           05  TAIL       PIC X.\n";
    const CopybookCase cases[] = {
        {"a fixed outer table, variable size", fixedOuter, "1a2bc!" "0" "0" "?", "variable-size-occurs = yes\n",
         {"N-1", "T-1-1", "T-1-2", "N-2", "T-2-1", "T-2-2", "TAIL"},
         {{"1", "a", N, "2", "b", "c", "!"}, {"0", N, N, "0", N, N, "?"}}},
    };
    for (const CopybookCase& c : cases)
        check(c);
}

} // namespace
