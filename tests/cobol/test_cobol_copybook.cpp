// Copybooks as the component reads them: the source forms and clauses it
// takes (seen in the columns and values a run outputs) and the ones it
// refuses at open, with the line and the reason.
#include "cobol_fixture.h"

#include "support/qt_printers.h"

using namespace cobolfixture;
using namespace harness;

namespace {

// Each test writes a copybook, a data file and an FDD file into the fixture's folder, runs the FDD
// and looks at the log, the column names and the rows. Accepted sources go through read, which
// writes all three files. Refused copybooks go through expectRefused, which replaces only the
// copybook and relies on the calling test for the other two. The reasons start with a line number
// where the copybook is at fault, so both the place and the wording are checked.
struct Refusal {
    QByteArray copybook;
    QString reason; // what the message holds after the copybook's name
};

class Copybook : public CobolTest {
protected:
    // The run fails at open with one message naming the copybook, the line
    // and the reason.
    void expectRefused(const Refusal& c)
    {
        SCOPED_TRACE(c.copybook.toStdString());
        write("rec.cpy", c.copybook);
        const RunResult r = runFdd();
        // The size is asserted first because the checks below use the first log entry.
        ASSERT_EQ(r.log.size(), 1);
        // Only the first line of the message is compared here; the copybook's reason is looked for
        // in the whole text.
        EXPECT_EQ(r.log[0].text.section('\n', 0, 0),
                  QStringLiteral("Error: cannot open the FDD file '%1'").arg(path("t.fdd")));
        EXPECT_TRUE(r.log[0].text.contains("copybook " + path("rec.cpy") + ", " + c.reason))
            << r.log[0].text.toStdString();
        EXPECT_TRUE(r.hasError);
    }

    // Writes the three files of a fixed, ASCII run and performs it. The lines in more go to
    // writeFdd as additional settings, for example "overpunch = ebcdic-letters".
    RunResult read(const QByteArray& copybook, const QByteArray& data, const QByteArray& more = QByteArray())
    {
        write("rec.cpy", copybook);
        write("data.dat", data);
        writeFdd("fixed", "ascii", more);
        return runFdd("t.fdd", false);
    }
};

TEST_F(Copybook, FixedFormSkipsSequenceAreaCommentsAndConditionNames)
{
    // The sample mixes sequence numbers in columns 1 to 6, comment marks * and / in column 7, text
    // past column 72, an inline comment and a literal continued on the next line. None of these
    // may disturb the entries around them.
    const QByteArray copybook =
        "000100* A comment line, then the record.\n"
        "000200 01  Rec-1.                                                       IGNORED\n"
        "000300     05  cust-name   pic x(5)   value 'abc'.\n"
        "000400     05  kind        PIC X.\n"
        "000500         88  is-new  VALUE 'N' 'n'.\n"
        "000600         88  is-old  VALUES ARE \"O\" THRU \"P\".\n"
        "000700/    A page break is a comment too.\n"
        "000800     05  FILLER      PIC X(2).\n"
        "000900     05  amount      PIC S9(3)V9 VALUE ZERO.   *> an inline comment\n"
        "001000     05  note        PIC X(4) VALUE \"a lit\n"
        "001100-    \"eral\".\n"
        "001200 66  alias RENAMES kind.\n"
        "001300 01  OTHER-REC       PIC X(20).\n";
    // The larger second record sets the record size: 20 bytes.
    const RunResult r = read(copybook, "Ada  N..123stext");
    // The fields of Rec-1 take 5 + 1 + 2 + 4 + 4 = 16 bytes, which is all the data there is. The
    // run therefore reports a record cut short of the 20 bytes of OTHER-REC.
    ASSERT_EQ(r.log.size(), 1);
    EXPECT_TRUE(r.log[0].text.contains("ends after 16 of its 20 bytes")) << r.log[0].text.toStdString();
    // The columns are known even though the record failed. FILLER, the level 88 names, the level
    // 66 alias and the second 01 record give no column, and names come out in capitals.
    EXPECT_EQ(r.columnNames, (QStringList{"CUST-NAME", "KIND", "AMOUNT", "NOTE"}));
    const RunResult full = read(copybook, "Ada  N..123stext    ");
    ASSERT_TRUE(full.log.isEmpty()) << full.log[0].text.toStdString();
    ASSERT_EQ(full.rows.size(), 1);
    // The amount is stored as "123s". The last character, 0x73, carries the digit 3 and the minus
    // sign, and V puts the point before it: -123.3. Trailing blanks of text fields are kept.
    EXPECT_EQ(texts(full.rows[0]), (QStringList{"Ada  ", "N", "-123.3", "text"}));
}

TEST_F(Copybook, NestedOccursAndGroupUsage)
{
    const QByteArray copybook = "       01  REC.\n"
                                "           05  YEARS OCCURS 2 TIMES INDEXED BY Y-IX.\n"
                                "               10  Y-NO      PIC 9(2).\n"
                                "               10  Q         OCCURS 2 ASCENDING KEY IS Q-NO\n"
                                "                             USAGE IS COMP-3.\n"
                                "                   15  Q-NO  PIC 9.\n"
                                "                   15  Q-AMT PIC S9(3)V99 PACKED-DECIMAL.\n";
    // Each Q: 1 + 3 bytes; each YEARS: 2 + 8.
    const QByteArray year = QByteArray("07") + QByteArray("\x1F\x00\x12\x3D\x2F\x99\x99\x9C", 8);
    // In the packed bytes the last half-byte is the sign: 1F is 1, 00 12 3D is -1.23, 2F is 2 and
    // 99 99 9C is 999.99. The length 8 is given explicitly because the zero byte would otherwise
    // end the literal. Two years of 10 bytes make one record.
    const RunResult r = read(copybook, year + year);
    ASSERT_TRUE(r.log.isEmpty()) << r.log[0].text.toStdString();
    // A column name carries one number for each table around it, the outer first: Q-AMT-2-1 is the
    // first Q of the second year. Q-NO is packed only through the USAGE of its group.
    EXPECT_EQ(r.columnNames, (QStringList{"Y-NO-1", "Q-NO-1-1", "Q-AMT-1-1", "Q-NO-1-2", "Q-AMT-1-2", "Y-NO-2",
                                          "Q-NO-2-1", "Q-AMT-2-1", "Q-NO-2-2", "Q-AMT-2-2"}));
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(texts(r.rows[0]), (QStringList{"7", "1", "-1.23", "2", "999.99", "7", "1", "-1.23", "2", "999.99"}));
}

TEST_F(Copybook, ByteOrderMarksAndWindowsLineEnds)
{
    // The mark must be dropped before columns are counted, or its bytes would shift the first line
    // and its level number.
    write("rec.cpy", "\xEF\xBB\xBF       01  REC.\r\n           05  A  PIC X(2).\r\n");
    write("data.dat", "ok");
    // The literal is split after the mark because the hexadecimal escape would otherwise take in
    // the d and a of "data" as further digits.
    write("t.fdd", "\xEF\xBB\xBF" "data = data.dat\r\norganization = fixed\r\nalphabet = ascii\r\ncopybook = rec.cpy\r\n");
    const RunResult r = runFdd();
    ASSERT_TRUE(r.log.isEmpty()) << r.log[0].text.toStdString();
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(texts(r.rows[0]), QStringList("ok"));
}

TEST_F(Copybook, OverpunchLettersWhenTheFddSaysSo)
{
    const QByteArray copybook = "       01  REC.\n           05  A  PIC S9(3) OCCURS 4.\n";
    // Twelve bytes make four items of three. The last character holds both digit and sign: { is
    // +0, } is -0, A is +1 and R is -9, so "12R" reads as -129.
    const RunResult r = read(copybook, "12{12}12A12R", "overpunch = ebcdic-letters\n");
    ASSERT_TRUE(r.log.isEmpty()) << r.log[0].text.toStdString();
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(texts(r.rows[0]), (QStringList{"120", "-120", "121", "-129"}));
}

TEST_F(Copybook, RefusedAtOpenWithTheLineAndTheReason)
{
    const Refusal cases[] = {
        {"", "line 1: the copybook holds no record description"},
        {"       01  REC.\n           05  A  PIC X(3)\n", "line 2: the entry has no closing period"},
        {"       01  REC.\n           05  A  PIC X(3) SYNC.\n", "line 2: SYNCHRONIZED items"},
        {"       01  REC.\n           05  A  PIC 9(3) COMP-1.\n", "line 2: A is COMP-1 or COMP-2, which takes no PICTURE"},
        {"       01  REC.\n           05  A  COMP-2.\n               10  B  PIC X.\n",
         "line 3: B is COMP-1 or COMP-2, which takes no PICTURE"},
        {"       01  REC.\n           05  A  PIC Q(3).\n", "line 2: the picture 'Q(3)' holds the symbol 'Q'"},
        {"       01  REC.\n           05  A  PIC 9(0).\n", "line 2: the picture '9(0)' has a bad repeat count"},
        {"       01  REC.\n           05  A  PIC 9V9V9.\n", "line 2: the picture '9V9V9' has two V"},
        {"       01  REC.\n           05  A  PIC 9(39).\n", "line 2: the picture '9(39)' has more than 38 digits"},
        {"       01  REC.\n           05  A  PIC S9(3).99 COMP.\n",
         "line 2: A has a \".\" in its picture, which only USAGE DISPLAY stores"},
        {"       01  REC.\n           05  A  PIC SZZ9.99.\n", "line 2: the picture 'SZZ9.99' has S with editing symbols"},
        {"       01  REC.\n           05  A  PIC S9.9.9.\n", "line 2: the picture 'S9.9.9' has S with editing symbols"},
        {"       01  REC.\n           05  A  PIC N(3) COMP-3.\n", "line 2: A is national (PIC N) and cannot have"},
        {"       01  REC.\n           05  A  PIC X(3) USAGE NATIONAL.\n",
         "line 2: A has USAGE NATIONAL, which takes a PIC N picture"},
        {"       01  REC.\n           05  N  PIC 9.\n           05  A  PIC X OCCURS 1 TO 5.\n",
         "line 3: OCCURS 1 TO 5 needs DEPENDING ON the field that gives the count"},
        {"       01  REC.\n           05  A  PIC X OCCURS 0.\n",
         "line 2: OCCURS 0: a table of no occurrences takes no room (OCCURS 0 TO n DEPENDING ON"},
        {"       01  REC.\n           05  N  PIC 9.\n           05  A  PIC X OCCURS 5 TO 2 DEPENDING ON N.\n",
         "line 3: OCCURS 5 TO 2: the smallest count is larger than the largest"},
        {"       01  REC.\n           05  A  PIC X OCCURS 2 DEPENDING ON N.\n           05  N  PIC 9.\n",
         "line 2: DEPENDING ON N: no item of that name comes before the table"},
        {"       01  REC.\n           05  N  PIC X.\n           05  A  PIC X OCCURS 2 DEPENDING ON N.\n",
         "line 3: DEPENDING ON N: the count field is not a whole number"},
        {"       01  REC.\n           05  N  PIC 9 OCCURS 2.\n"
         "           05  A  PIC X OCCURS 2 DEPENDING ON N.\n",
         "line 3: DEPENDING ON N: the count field lies in a table (N) that does not hold the table A"},
        {"       01  REC.\n           05  A  PIC X OCCURS 2 DEPENDING.\n",
         "line 2: DEPENDING ON without the name of the count field"},
        {"           00  A  PIC X.\n", "line 1: the level number 00 is not one of"},
        {"       01  REC.\n           05  A  PIC X.\n               10  B  PIC X.\n",
         "line 3: the elementary item A (line 2) has subordinate items"},
        {"       01  REC.\n           05  A.\n", "line 2: A has no PICTURE and no subordinate items"},
        {"       01  REC.\n           5O  A  PIC X.\n", "line 2: expected a level number, found '5O'"},
        {"       01  REC.\n           50  A  PIC X.\n", "line 2: the level number 50 is not one of"},
        {"       01  REC.\n           05  A  PIC X(2).\n           05  B  REDEFINES C PIC X.\n",
         "line 3: REDEFINES C does not name the item before it"},
        {"       01  REC.\n           05  A  PIC X(2) COMP-3.\n", "line 2: A is not numeric"},
        {"       01  REC.\n           05  A  PIC 9(2) SIGN LEADING.\n", "line 2: A has a SIGN clause but no S"},
        {"       01  REC.\n           05  A  PIC X VALUE 'open.\n", "line 2: a literal is not closed"},
        {"       01  REC.\n      $    05  A  PIC X.\n", "line 2: '$' is not an indicator of column 7"},
        {"       COPY OTHER.\n", "line 1: COPY OTHER: no such member"},
        {"       01  REC.\n           05  A  PIC X(3) FOO.\n", "line 2: 'FOO' is not a clause of a data description"},
    };
    write("data.dat", "");
    writeFdd();
    for (const Refusal& c : cases)
        expectRefused(c);
}

TEST_F(Copybook, LineSequentialFilesHoldOnlyCharacters)
{
    // COMP-3, COMP-2 and national items are refused here for the organization alone. In the third
    // case A has no clause of its own and gets its floating-point usage from the group G.
    const Refusal cases[] = {
        {"       01  REC.\n           05  A  PIC S9(3) COMP-3.\n",
         "line 2: A is binary or packed, which a line-sequential file cannot hold"},
        {"       01  REC.\n           05  A  COMP-2.\n",
         "line 2: A is floating-point or national, which a line-sequential file cannot hold"},
        {"       01  REC.\n           05  G  USAGE COMP-1.\n               10  A.\n",
         "line 3: A is floating-point or national, which a line-sequential file cannot hold"},
        {"       01  REC.\n           05  A  PIC N(2).\n",
         "line 2: A is floating-point or national, which a line-sequential file cannot hold"},
    };
    write("data.dat", "");
    writeFdd("line-sequential");
    for (const Refusal& c : cases)
        expectRefused(c);
}

TEST_F(Copybook, FddFileRefusals)
{
    // The reason is looked for anywhere in the message, without a copybook name before it, because
    // here the FDD file is at fault.
    struct Case {
        QByteArray fdd;
        QString reason;
    };
    const QByteArray base = "data = data.dat\norganization = fixed\nalphabet = ascii\ncopybook = rec.cpy\n";
    const Case cases[] = {
        {base + "alphabet = ebcdic\n", "line 5: the key 'alphabet' is given twice"},
        {base + "binary-size\n", "line 5: expected \"key = value\""},
        {base + "= 4\n", "line 5: a value without a key"},
        {base + "source-format =\n", "line 5: the key 'source-format' has no value"},
        {base + "binary-size = 1--8\n", "line 5: '1--8' is not a value of 'binary-size'"},
        {"# only a comment\n", "the key 'data' is missing"},
        {"data = data.dat\norganization = fixed\nalphabet = ascii\ncopybook = missing.cpy\n",
         "cannot open the copybook"},
    };
    // The copybook is a good one, which leaves the FDD text as the only cause of a refusal.
    write("rec.cpy", "       01  REC.\n           05  A  PIC X.\n");
    write("data.dat", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fdd.toStdString());
        write("t.fdd", c.fdd);
        const RunResult r = runFdd();
        ASSERT_EQ(r.log.size(), 1);
        EXPECT_TRUE(r.log[0].text.contains(c.reason)) << r.log[0].text.toStdString();
        EXPECT_TRUE(r.hasError);
    }
}

} // namespace
