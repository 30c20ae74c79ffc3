// Record types (segment groups) and what lies in them: a group's DEPENDING
// ON tables are measured only in the records of its type, several values may
// select one group, and the common area the groups redefine gives no column.
#include "copybook_cases.h"

using namespace copybookcases;

namespace {

class CopybookRecordTypes : public CopybookCases {};

// Type A holds a count and a table; type B a name in the same bytes.
const QByteArray kTypedTable = "       01  REC.\n"
                               "           05  KIND        PIC X.\n"
                               "           05  G1.\n"
                               "               10  CNT     PIC 9.\n"
                               "               10  ITEM    PIC XX OCCURS 0 TO 3 DEPENDING ON CNT.\n"
                               "           05  G2 REDEFINES G1.\n"
                               "               10  WHO     PIC X(7).\n";
const QByteArray kTypedFdd = "segment-field = KIND\nsegment = A : G1\nsegment = B : G2\n";

TEST_F(CopybookRecordTypes, TablesOfATypeOnlyInItsRecords)
{
    const CopybookCase cases[] = {
        {"a type-B record is not measured by G1's count", kTypedTable, "A2aabb  BBob Smi", kTypedFdd,
         {"KIND", "CNT", "ITEM-1", "ITEM-2", "ITEM-3", "WHO"},
         {{"A", "2", "aa", "bb", N, N}, {"B", N, N, N, N, "Bob Smi"}}},
        {"variable-size-occurs: a type-B record keeps its own length", kTypedTable, "A1aaBBob SmiA0",
         kTypedFdd + "variable-size-occurs = yes\n", {},
         {{"A", "1", "aa", N, N, N}, {"B", N, N, N, N, "Bob Smi"}, {"A", "0", N, N, N, N}}},
        {"the table in a group that REDEFINES the common area",
         "       01  REC.\n           05  KIND        PIC X.\n           05  COMMON-AREA PIC X(7).\n"
         "           05  G1 REDEFINES COMMON-AREA.\n               10  CNT     PIC 9.\n"
         "               10  ITEM    PIC XX OCCURS 0 TO 3 DEPENDING ON CNT.\n"
         "           05  G2 REDEFINES COMMON-AREA.\n               10  WHO     PIC X(7).\n",
         "A1aaBBob SmiA3aabbcc", kTypedFdd + "variable-size-occurs = yes\n",
         {"KIND", "CNT", "ITEM-1", "ITEM-2", "ITEM-3", "WHO"},
         {{"A", "1", "aa", N, N, N}, {"B", N, N, N, N, "Bob Smi"}, {"A", "3", "aa", "bb", "cc", N}}},
        {"a bad count in a type-A record is still bad data", kTypedTable, "A9aabbccBBob Smi", kTypedFdd, {}, {},
         "record 1, column 2, field CNT: the count 9 of ITEM is outside 0 to 3"},
        {"a record of no type skipped before its tables are measured", kTypedTable, "X9zzzzzzBBob Smi",
         kTypedFdd + "segment-other = skip\n", {}, {{"B", N, N, N, N, "Bob Smi"}}},
        {"the segment field after a type's table",
         "       01  REC.\n           05  G1.\n               10  CNT  PIC 9.\n"
         "               10  ITEM PIC X OCCURS 0 TO 2 DEPENDING ON CNT.\n"
         "           05  G2 REDEFINES G1.\n               10  WHO  PIC X(3).\n           05  KIND PIC X.\n",
         "", kTypedFdd, {}, {}, "the segment-field KIND comes after the table ITEM of the record type G1"},
    };
    for (const CopybookCase& c : cases)
        check(c);
}

const QByteArray kStatic = "       01  REC.\n"
                           "           05  REC-TYPE          PIC X.\n"
                           "           05  STATIC-DETAILS.\n"
                           "               10  NAME          PIC X(4).\n"
                           "           05  CONTACTS REDEFINES STATIC-DETAILS.\n"
                           "               10  PHONE         PIC 9(4).\n";

TEST_F(CopybookRecordTypes, SeveralValuesSelectOneGroup)
{
    const CopybookCase cases[] = {
        {"C and D both select STATIC-DETAILS", kStatic, "CAnnaDBertP1234",
         "segment-field = REC-TYPE\nsegment = C : STATIC-DETAILS\nsegment = D : static-details\n"
         "segment = P : CONTACTS\n",
         {"REC-TYPE", "NAME", "PHONE"}, {{"C", "Anna", N}, {"D", "Bert", N}, {"P", N, "1234"}}},
        {"the same value twice is still refused", kStatic, "",
         "segment-field = REC-TYPE\nsegment = C : STATIC-DETAILS\nsegment = C : CONTACTS\n", {}, {},
         "the segment value 'C' is given twice"},
    };
    for (const CopybookCase& c : cases)
        check(c);
}

TEST_F(CopybookRecordTypes, TheAreaTheTypesRedefineGivesNoColumn)
{
    const QByteArray common = "       01  EXPORT-RECORD.\n"
                              "           05  REC-TYPE             PIC X.\n"
                              "           05  EXPORT-RECORD-DATA   PIC X(6).\n"
                              "           05  CUSTOMER REDEFINES EXPORT-RECORD-DATA.\n"
                              "               10  CUST-NAME        PIC X(6).\n"
                              "           05  ORDERS REDEFINES EXPORT-RECORD-DATA.\n"
                              "               10  ORDER-NO         PIC 9(3).\n"
                              "           05  TRAILER              PIC X.\n";
    const QByteArray fdd = "segment-field = REC-TYPE\nsegment = C : CUSTOMER\nsegment = O : ORDERS\n";
    // The segment field inside the redefined area keeps it.
    const QByteArray holdsKey = "       01  REC.\n"
                                "           05  COMMON-AREA.\n"
                                "               10  REC-TYPE     PIC X.\n"
                                "               10  FILLER       PIC X(3).\n"
                                "           05  TYPE-A REDEFINES COMMON-AREA.\n"
                                "               10  FILLER       PIC X.\n"
                                "               10  A-CODE       PIC X(3).\n";
    const CopybookCase cases[] = {
        {"the common area is left out, the types' columns stay", common, "CAcme  !O042   ?", fdd,
         {"REC-TYPE", "CUST-NAME", "ORDER-NO", "TRAILER"}, {{"C", "Acme  ", N, "!"}, {"O", N, "42", "?"}}},
        {"without segment lines the area is a column as before", common, "CAcme  !", "",
         {"REC-TYPE", "EXPORT-RECORD-DATA", "TRAILER"}, {{"C", "Acme  ", "!"}}},
        {"an area that holds the segment field stays", holdsKey, "Axyz",
         "segment-field = REC-TYPE\nsegment = A : TYPE-A\n",
         {"REC-TYPE", "A-CODE"}, {{"A", "xyz"}}},
    };
    for (const CopybookCase& c : cases)
        check(c);
}

} // namespace
