// Files of several record types: a field tells which description applies;
// the columns of the others are NULL in that record.
#include "byte_cases.h"

using namespace cobolfixture;

namespace {

class RecordTypes : public ByteCases {};

const QByteArray kRedefined = "       01  REC.\n"
                              "           05  REC-TYPE  PIC X.\n"
                              "           05  COMPANY.\n"
                              "               10  NAME  PIC X(6).\n"
                              "           05  PERSON REDEFINES COMPANY.\n"
                              "               10  NAME  PIC X(3).\n"
                              "               10  AGE   PIC 9(3).\n"
                              "           05  TAIL      PIC X.\n";
const QByteArray kRedefinedFdd = "segment-field = REC-TYPE\nsegment = C : COMPANY\nsegment = P : person\n";

const QByteArray kRecords = "       01  HEADER-REC.\n"
                            "           05  H-TYPE  PIC X(2).\n"
                            "           05  H-DATE  PIC X(8).\n"
                            "       01  DETAIL-REC.\n"
                            "           05  D-TYPE  PIC X(2).\n"
                            "           05  D-AMT   PIC 9(4).\n";

TEST_F(RecordTypes, SegmentFieldSelectsTheDescription)
{
    const QString N = QStringLiteral("<NULL>");
    const ByteCase cases[] = {
        {"groups that redefine one another; a name in both gets its group's", kRedefined, "CAcme  !PBob042?",
         kRedefinedFdd, {"REC-TYPE", "COMPANY-NAME", "PERSON-NAME", "AGE", "TAIL"},
         {{"C", "Acme  ", N, N, "!"}, {"P", N, "Bob", "42", "?"}}},
        {"whole 01 records as types, values without blanks and NULs at either end", kRecords,
         " H20240101" + QByteArray("10", 2) + "0042" + QByteArray(4, '\0') + QByteArray("\0" "H", 2) + "19991231",
         "segment-field = H-TYPE\nsegment = H : HEADER-REC\nsegment = 10 : DETAIL-REC\n",
         {"H-TYPE", "H-DATE", "D-TYPE", "D-AMT"},
         {{" H", "20240101", N, N}, {N, N, "10", "42"}, {QString(QChar(0)) + "H", "19991231", N, N}}},
        {"segment-other = skip leaves out a record of no type", kRedefined, "XAcme  !PBob042?",
         kRedefinedFdd + "segment-other = skip\n", {}, {{"P", N, "Bob", "42", "?"}}},
        {"bad data after records left out names the file's record, not the row", kRedefined,
         "XAcme  !XAcme  !PBobx42?", kRedefinedFdd + "segment-other = skip\n", {}, {},
         "Error: bad data in the COBOL data file: record 3, column 4, field AGE: the byte 0x78 at position 1"},
        {"a record of no type is bad data by default", kRedefined, "CAcme  !XBob042?", kRedefinedFdd, {}, {},
         "record 2, column 1, field REC-TYPE: its value selects none of the record types of the segment lines"},
        {"EBCDIC values", kRedefined, hex("D7 C2 96 82 F0F4F2 6F"), kRedefinedFdd, {}, {{"P", N, "Bob", "42", "?"}},
         QString(), "fixed", "ebcdic"},
        {"a group the copybook does not have", kRedefined, "", "segment-field = REC-TYPE\nsegment = C : FIRM\n", {},
         {}, "the segment group FIRM is no group of the record"},
        {"a segment field the copybook does not have", kRedefined, "", "segment-field = KIND\nsegment = C : COMPANY\n",
         {}, {}, "the segment-field KIND is no item of the record"},
        {"segment lines without a segment field", kRedefined, "", "segment = C : COMPANY\n", {}, {},
         "the keys 'segment-field' and 'segment' go together"},
        {"a segment line without a group", kRedefined, "", "segment-field = REC-TYPE\nsegment = C\n", {}, {},
         "line 6: expected \"segment = VALUE : GROUP\""},
        {"one value for two types", kRedefined, "", kRedefinedFdd + "segment = C : PERSON\n", {}, {},
         "line 8: the segment value 'C' is given twice"},
    };
    for (const ByteCase& c : cases)
        check(c);
}

} // namespace
