// redefines = all: every description of a redefined area gives its columns,
// the named items of a FILLER description too; a name several descriptions
// use is given its description's name before it.
#include "copybook_cases.h"

using namespace copybookcases;

namespace {

class RedefinesAll : public CopybookCases {};

const QByteArray kBatch = "       01  BAT.\n"
                          "           05  BAT-RECORD           PIC X(6).\n"
                          "           05  FILLER REDEFINES BAT-RECORD.\n"
                          "               10  BAT-REC-TYPE     PIC X.\n"
                          "               10  BAT-REC-DESC     PIC X(5).\n"
                          "           05  BAT-NUMBERS REDEFINES BAT-RECORD.\n"
                          "               10  BAT-REC-TYPE     PIC X.\n"
                          "               10  BAT-COUNT        PIC 9(5).\n";

TEST_F(RedefinesAll, EveryDescriptionGivesColumns)
{
    const CopybookCase cases[] = {
        {"first (the default): the first description only", kBatch, "H00042", "", {"BAT-RECORD"}, {{"H00042"}}},
        {"all: a FILLER description's items, names made unique", kBatch, "H00042", "redefines = all\n",
         {"BAT-RECORD", "BAT-RECORD-BAT-REC-TYPE", "BAT-REC-DESC", "BAT-NUMBERS-BAT-REC-TYPE", "BAT-COUNT"},
         {{"H00042", "H", "00042", "H", "42"}}},
        {"all: a number in one description, bad in another, is bad data", kBatch, "Habcde", "redefines = all\n", {}, {},
         "field BAT-COUNT"},
        {"redefines = first explicitly", kBatch, "H00042", "redefines = first\n", {"BAT-RECORD"}, {{"H00042"}}},
        {"an unknown value", kBatch, "", "redefines = some\n", {}, {}, "'some' is not a value of 'redefines'"},
        {"all with record types: the types' columns once",
         "       01  REC.\n           05  KIND   PIC X.\n           05  AREA-X PIC X(2).\n"
         "           05  A-PART REDEFINES AREA-X.\n               10  A-VAL  PIC X(2).\n"
         "           05  B-PART REDEFINES AREA-X.\n               10  B-VAL  PIC 99.\n",
         "Axy", "redefines = all\nsegment-field = KIND\nsegment = A : A-PART\nsegment = B : B-PART\n",
         {"KIND", "A-VAL", "B-VAL"}, {{"A", "xy", N}}},
    };
    for (const CopybookCase& c : cases)
        check(c);
}

} // namespace
