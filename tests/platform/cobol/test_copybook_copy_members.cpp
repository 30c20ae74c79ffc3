// COPY statements inside a copybook: the member found beside the copybook
// or in the copybook-path folders, REPLACING of words and pseudo-text, and a
// loop or a missing member refused with its line.
#include "copybook_cases.h"

using namespace copybookcases;

namespace {

class CopyMembers : public CopybookCases {};

const QByteArray kAddress = "           05  :P:-STREET     PIC X(4).\n"
                            "           05  :P:-CITY       PIC X(3).\n";

TEST_F(CopyMembers, MembersInPlaceOfTheirStatements)
{
    const CopybookCase cases[] = {
        {"COPY name. beside the copybook (lower-case file, .cpy ending)",
         "       01  REC.\n           05  ID  PIC 9.\n           COPY PARTS.\n", "1ab", "", {"ID", "P1", "P2"},
         {{"1", "a", "b"}}, QString(), {},
         {{"parts.cpy", "           05  P1  PIC X.\n           05  P2  PIC X.\n"}}},
        {"COPY name OF library: a folder of a copybook-path folder",
         "       01  REC.\n           COPY PARTS OF LIB1.\n", "ab", "copybook-path = shared:more\n", {"Q1"},
         {{"ab"}}, QString(), {}, {{"more/lib1/PARTS.cpy", "           05  Q1  PIC XX.\n"}}},
        {"REPLACING pseudo-text inside words and a whole word",
         "       01  REC.\n           COPY ADDR REPLACING ==:P:== BY ==HOME==\n"
         "                               CITY BY TOWN.\n"
         "           COPY ADDR REPLACING ==:P:== BY ==WORK==.\n",
         "MainOslHighRom", "", {"HOME-STREET", "HOME-CITY", "WORK-STREET", "WORK-CITY"},
         {{"Main", "Osl", "High", "Rom"}}, QString(), {}, {{"ADDR.cpy", kAddress}}},
        {"REPLACING a clause as pseudo-text",
         "       01  REC.\n           COPY AMT REPLACING ==PIC 9(2)== BY ==PIC X(3)==.\n", "abc", "", {"AMT"},
         {{"abc"}}, QString(), {}, {{"AMT.cpy", "           05  AMT  PIC 9(2).\n"}}},
        {"LEADING replaces the start of words",
         "       01  REC.\n           COPY PFX REPLACING LEADING ==XX== BY ==CUST==.\n", "ab", "",
         {"CUST-A", "CUST-B"}, {{"a", "b"}}, QString(), {},
         {{"PFX.cpy", "           05  XX-A  PIC X.\n           05  XX-B  PIC X.\n"}}},
        {"a member's own COPY is found beside the member",
         "       01  REC.\n           COPY OUTER OF SUB.\n", "ab", "", {"O1", "I1"}, {{"a", "b"}}, QString(), {},
         {{"SUB/OUTER.cpy", "           05  O1  PIC X.\n           COPY INNER.\n"},
          {"SUB/INNER.cpy", "           05  I1  PIC X.\n"}}},
        {"a missing member", "       01  REC.\n           05  A  PIC X.\n           COPY NOWHERE.\n", "", "", {}, {},
         "line 3: COPY NOWHERE: no such member"},
        {"a member that copies itself, named with its line", "       01  REC.\n           COPY LOOPY.\n", "", "",
         {}, {}, "line 2 of the member LOOPY (COPY at line 2): COPY LOOPY: the member copies itself", {},
         {{"LOOPY.cpy", "           05  A  PIC X.\n           COPY LOOPY.\n"}}},
        {"a member that copies the copybook", "       01  REC.\n           COPY BACK.\n", "", "", {}, {},
         "COPY REC: the member copies itself", {}, {{"BACK.cpy", "           COPY REC.\n"}}},
        {"an error in a member names the member's line", "       01  REC.\n           COPY BAD.\n", "", "", {}, {},
         "line 2 of the member BAD (COPY at line 2): 'FOO' is not a clause", {},
         {{"BAD.cpy", "           05  A  PIC X.\n           05  B  PIC X FOO.\n"}}},
        {"COPY without its period", "       01  REC.\n           COPY ADDR\n", "", "", {}, {},
         "line 2: COPY ADDR without the period that ends it", {}, {{"ADDR.cpy", kAddress}}},
        {"REPLACING without BY", "       01  REC.\n           COPY ADDR REPLACING A.\n", "", "", {}, {},
         "line 2: COPY ADDR REPLACING: an operand without BY after it", {}, {{"ADDR.cpy", kAddress}}},
        {"a member that is a folder", "       01  REC.\n           COPY LIBX.\n", "", "", {}, {},
         "COPY LIBX: no such member", {}, {{"LIBX/x.cpy", "           05  A  PIC X.\n"}}},
    };
    for (const CopybookCase& c : cases)
        check(c);
}

// GnuCOBOL applies the same REPLACING: its record, written with the names
// the replacing gives, reads back.
TEST_F(CopyMembers, GnuCobolCopiesTheSameWay)
{
    write("ADDR.cpy", kAddress);
    const QByteArray copybook = "       01  REC.\n"
                                "           COPY ADDR REPLACING ==:P:== BY ==HOME==.\n"
                                "           COPY ADDR REPLACING ==:P:== BY ==WORK==.\n";
    const QByteArray data = gnucobolRecord(copybook, "           MOVE \"Main\" TO HOME-STREET\n"
                                                     "           MOVE \"Osl\" TO HOME-CITY\n"
                                                     "           MOVE \"High\" TO WORK-STREET\n"
                                                     "           MOVE \"Rom\" TO WORK-CITY\n");
    ASSERT_EQ(data, QByteArray("MainOslHighRom"));
    check({"written by GnuCOBOL", copybook, data, "", {"HOME-STREET", "HOME-CITY", "WORK-STREET", "WORK-CITY"},
           {{"Main", "Osl", "High", "Rom"}}});
}

} // namespace
