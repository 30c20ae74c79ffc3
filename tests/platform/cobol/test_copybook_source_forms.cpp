// Copybooks as people write them: the body of a record only (entries from
// level 05 or 10), and entries that start in column 7 of fixed form.
#include "copybook_cases.h"

using namespace copybookcases;

namespace {

class CopybookSourceForms : public CopybookCases {};

const QByteArray kBody = "           05  CUST-ID       PIC 9(3).\n"
                         "           05  CUST-NAME.\n"
                         "               10  FIRST-N   PIC X(3).\n"
                         "               10  LAST-N    PIC X(3).\n";

TEST_F(CopybookSourceForms, ABodyIsOneRecordNamedAfterTheFile)
{
    const CopybookCase cases[] = {
        {"entries from level 05", kBody, "042AnnLee", "", {"CUST-ID", "FIRST-N", "LAST-N"}, {{"42", "Ann", "Lee"}}},
        {"entries from level 10, then 05", "               10  A  PIC X.\n           05  B  PIC 9.\n", "x7", "",
         {"A", "B"}, {{"x", "7"}}},
        {"the record is named after the file: a segment line can name it", kBody + "           05  FILLER PIC X.\n",
         "042AnnLeeZ", "segment-field = CUST-ID\nsegment = 042 : REC\n", {"CUST-ID", "FIRST-N", "LAST-N"},
         {{"42", "Ann", "Lee"}}},
        {"a body, then records", kBody + "       01  OTHER.\n           05  X  PIC X(20).\n", "042AnnLee" +
         QByteArray(11, ' '), "", {"CUST-ID", "FIRST-N", "LAST-N"}, {{"42", "Ann", "Lee"}}},
    };
    for (const CopybookCase& c : cases)
        check(c);
}

// GnuCOBOL reads the body under its own 01: the record it writes reads back.
TEST_F(CopybookSourceForms, GnuCobolWritesTheBody)
{
    write("body.cpy", kBody);
    const QByteArray data = gnucobolRecord("       01  REC.\n       COPY \"body.cpy\".\n",
                                           "           MOVE 42 TO CUST-ID\n"
                                           "           MOVE \"Ann\" TO FIRST-N\n"
                                           "           MOVE \"Lee\" TO LAST-N\n");
    ASSERT_EQ(data, QByteArray("042AnnLee"));
    check({"written by GnuCOBOL", kBody, data, "", {"CUST-ID", "FIRST-N", "LAST-N"}, {{"42", "Ann", "Lee"}}});
}

TEST_F(CopybookSourceForms, EntriesFromColumnSeven)
{
    const QString warning = "copybook " + path("rec.cpy") +
                            ", line 1: the entries start in column 7 (no indicator there), read as starting there";
    const CopybookCase cases[] = {
        {"level numbers in column 7, one warning for the copybook",
         "      01 RECORD.\n"
         "        05 A PIC X(2).\n"
         "      * a comment\n"
         "      D 05 DEBUG-ONLY PIC X.\n"
         "      05 B PIC 9.\n",
         "ab7", "", {"A", "B"}, {{"ab", "7"}}, QString(), {warning}},
        {"a name in column 7 continues an entry", "      01 RECORD.\n        05 A\n      PIC X(2).\n", "ab", "",
         {"A"}, {{"ab"}}, QString(), {warning}},
        {"text from column 8 gives no warning", "       01 RECORD.\n        05 A PIC X.\n", "a", "", {"A"}, {{"a"}}},
        {"columns 73 on are still the sequence area",
         "      01 RECORD.                                                          XXXXXXXX\n"
         "        05 A PIC X.\n",
         "a", "", {"A"}, {{"a"}}, QString(), {warning}},
        {"a character that is neither indicator nor letter nor digit", "       01 RECORD.\n      $ 05 A PIC X.\n",
         "", "", {}, {}, "line 2: '$' is not an indicator of column 7"},
    };
    for (const CopybookCase& c : cases)
        check(c);
}

} // namespace
