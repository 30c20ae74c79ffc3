// How records lie in the file: behind record and block descriptor words, with
// a length field of their own, between a header and a trailer; and variable
// records written by GnuCOBOL read back as its program displays them.
#include "byte_cases.h"

#include <QProcessEnvironment>

using namespace cobolfixture;

namespace {

// Checks how the reader finds where a record begins and ends when the file itself carries the
// lengths. Two tests are tables of cases, each with a copybook, bytes, extra FDD lines and the
// rows or the message expected, handed one by one to a shared check. The third has a compiled
// COBOL program write the file and display the same values, then compares the reader's rows with
// that output. A record that ends early gives NULL in the fields it does not reach.
class RecordForms : public ByteCases {};

// 9 bytes: "01Alice" and the packed +12.
const QByteArray kCpy = "       01  REC.\n"
                        "           05  ID    PIC 9(2).\n"
                        "           05  NAME  PIC X(5).\n"
                        "           05  AMT   PIC S9(3) COMP-3.\n";
// 7 characters and the packed bytes 01 2C: the digits 0, 1, 2 and the plus sign C.
const QByteArray kFull = "01Alice" + hex("012C");

// A record word is a 16-bit length and two zero bytes. A block word has the same form, or, with
// its top bit set, a length in the other 31 bits: 80 00 00 11 is a block of 17 bytes, its own 4
// and one record of 13. In the first block 00 1A is 26: 4 for the word, then records of 13 and 9.
TEST_F(RecordForms, DescriptorWords)
{
    // The text by which the expected rows stand for a NULL cell.
    const QString N = QStringLiteral("<NULL>");
    const QStringList alice = {"1", "Alice", "12"};
    // In the first case 00 0D is 13, the word and 9 bytes; 00 09 leaves 5 bytes, '02Bob', so AMT
    // is NULL; 00 06 leaves only ID; 00 0F is 2 bytes more than the copybook describes, and the
    // '++' is passed over. With an adjustment of 4, 00 09 means 9 data bytes and a word of zeros
    // is an empty record, a row of NULLs. In the block failure 00 0C leaves 8 bytes after the
    // block word, too few for a record of 13.
    const ByteCase cases[] = {
        {"a record descriptor word counts its own 4 bytes", kCpy,
         hex("000D0000") + kFull + hex("00090000") + "02Bob" + hex("00060000") + "03" + hex("000F0000") + kFull + "++",
         "", {"ID", "NAME", "AMT"},
         {alice, {"2", "Bob", N}, {"3", N, N}, alice}, QString(), "variable"},
        {"rdw-byte-order = little: the word's bytes reversed", kCpy, hex("00000D00") + kFull,
         "rdw-byte-order = little\n", {}, {alice}, QString(), "variable"},
        {"rdw-adjustment = 4: words without their own bytes", kCpy, hex("00090000") + kFull + hex("00000000"),
         "rdw-adjustment = 4\n", {}, {alice, {N, N, N}}, QString(), "variable"},
        {"blocks: a 16-bit and a 31-bit block descriptor word", kCpy,
         hex("001A0000") + hex("000D0000") + kFull + hex("00090000") + "02Bob" + hex("80000011") +
             hex("000D0000") + kFull,
         "", {}, {alice, {"2", "Bob", N}, alice}, QString(), "variable-blocked"},
        {"bdw-adjustment = 4: block words without their own bytes", kCpy, hex("000D0000") + hex("000D0000") + kFull,
         "bdw-adjustment = 4\n", {}, {alice}, QString(), "variable-blocked"},
        {"EBCDIC records behind descriptor words", kCpy, hex("000D0000 F0F1 C193898385 012C"), "", {}, {alice},
         QString(), "variable", "ebcdic"},
        {"a word whose last two bytes are not zero", kCpy, hex("000D0001") + kFull, "", {}, {},
         "record 1 has no record descriptor word: 00 0D 00 01 is none", "variable"},
        {"a word shorter than itself", kCpy, hex("00020000") + kFull, "", {}, {},
         "record 1 has the record descriptor word 00 02 00 00, a length of 2, less than its own 4 bytes",
         "variable"},
        {"a word longer than the file", kCpy, hex("000D0000") + kFull + hex("00200000") + "02Bob", "", {}, {},
         "record 2 is short: its descriptor word gives 32 bytes, the file ends after 9", "variable"},
        {"a record longer than its block", kCpy, hex("000C0000") + hex("000D0000") + kFull, "", {}, {},
         "record 1 has a length of 13 bytes, more than the 8 left in its block", "variable-blocked"},
        {"a file cut inside a word", kCpy, hex("000D0000") + kFull + hex("00"), "", {}, {},
         "record 2 is cut: the file ends inside its record descriptor word", "variable"},
    };
    for (const ByteCase& c : cases)
        check(c);
}

TEST_F(RecordForms, LengthFieldAndFileOffsets)
{
    const QString N = QStringLiteral("<NULL>");
    // LEN takes 2 bytes and NAME up to 10, so a record has at most 12.
    const QByteArray cpy = "       01  REC.\n           05  LEN   PIC 9(2).\n           05  NAME  PIC X(10).\n";
    // The length counts the whole record, its own field included: '07Alice' is 2 and 5 bytes. With
    // an adjustment of 2, '05Alice' has the same size, and the LEN cell still shows 5. A length of
    // 1 cannot even cover the two bytes of LEN. Offsets are taken off before records are counted:
    // '##abcdef!' loses 2 and 1 bytes and leaves two records of 3. Offsets of 2 and 2 do not fit
    // into a file of 3.
    const ByteCase cases[] = {
        {"each record as long as its length field says", cpy, "07Alice05Bob12Bartholome", "record-length-field = len\n",
         {"LEN", "NAME"}, {{"7", "Alice"}, {"5", "Bob"}, {"12", "Bartholome"}}},
        {"record-length-adjustment for a field that leaves itself out", cpy, "05Alice03Bob",
         "record-length-field = LEN\nrecord-length-adjustment = 2\n", {}, {{"5", "Alice"}, {"3", "Bob"}}},
        {"a binary length field", "       01  REC.\n           05  LEN   PIC 9(4) COMP.\n"
                                  "           05  NAME  PIC X(10).\n",
         hex("0005") + "abc" + hex("0002"), "record-length-field = LEN\n", {}, {{"5", "abc"}, {"2", N}}},
        {"a length that does not hold its field", cpy, "01Alice", "record-length-field = LEN\n", {}, {},
         "record 1 has the length 1 by its field LEN, which does not hold the field itself"},
        {"a length field the copybook does not have", cpy, "", "record-length-field = SIZE\n", {}, {},
         "the record-length-field SIZE is no whole-number item of the record outside a table"},
        {"a length field with descriptor words", cpy, "", "record-length-field = LEN\n", {}, {},
         "the key 'record-length-field' needs 'organization = fixed'", "variable"},
        {"a header and a trailer left out", cpy, "HEADER07Alice05BobEND", "file-start-offset = 6\n"
                                                                          "file-end-offset = 3\n"
                                                                          "record-length-field = LEN\n",
         {}, {{"7", "Alice"}, {"5", "Bob"}}},
        {"offsets of fixed records", "       01  REC.\n           05  V  PIC X(3).\n", "##abcdef!",
         "file-start-offset = 2\nfile-end-offset = 1\n", {"V"}, {{"abc"}, {"def"}}},
        {"offsets larger than the file", cpy, "abc", "file-start-offset = 2\nfile-end-offset = 2\n", {}, {},
         "has 3 bytes, fewer than its start and end offsets leave out"},
        {"an offset that is no number", cpy, "", "file-start-offset = -1\n", {}, {},
         "'-1' is not a value of 'file-start-offset'"},
    };
    for (const ByteCase& c : cases)
        check(c);
}

// GnuCOBOL writes RECORD VARYING files with a 4-byte word before each record
// (COB_VARSEQ_FORMAT 0: a big-endian length without the word's own bytes,
// then two zero bytes); the table's count gives each record's length.
TEST_F(RecordForms, VariableRecordsWrittenByGnuCobol)
{
    // One record to write: the count for CNT and the COBOL statements that fill that many table
    // entries.
    struct Record {
        int count;
        QList<QByteArray> moves;
    };
    // An empty table stands between two filled ones, so a wrong length there would also shift the
    // record after it. The lengths are 1 byte for CNT and 4 for an entry: 9, 1 and 13.
    const Record records[] = {
        {2, {R"(MOVE "t1" TO TV(1))", "MOVE 5 TO TN(1)", R"(MOVE "t2" TO TV(2))", "MOVE -7 TO TN(2)"}},
        {0, {}},
        {3, {R"(MOVE "a" TO TV(1))", "MOVE 1 TO TN(1)", R"(MOVE "b" TO TV(2))", "MOVE 22 TO TN(2)",
             R"(MOVE "c" TO TV(3))", "MOVE -999 TO TN(3)"}},
    };
    // The COBOL program and the reader use this same text, so both sides take the layout from one
    // place.
    const QByteArray copybook = "       01  REC.\n"
                                "           05  CNT  PIC 9.\n"
                                "           05  T    OCCURS 0 TO 3 TIMES DEPENDING ON CNT.\n"
                                "               10  TV  PIC XX.\n"
                                "               10  TN  PIC S9(3) COMP-3.\n";
    QByteArray procedure;
    for (const Record& r : records) {
        // CNT is set before the entries, since it decides how many of them the table has.
        procedure += "           MOVE " + QByteArray::number(r.count) + " TO CNT\n";
        for (const QByteArray& statement : r.moves)
            procedure += "           " + statement + "\n";
        // The values are displayed before WRITE, after which a COBOL program can no longer count
        // on the record area.
        procedure += "           DISPLAY CNT";
        for (int k = 1; k <= r.count; ++k)
            procedure += "\n               \"|\" TV(" + QByteArray::number(k) + ") \"|\" TN(" + QByteArray::number(k) + ")";
        // LENGTH OF REC follows the current CNT, and RL must hold it before WRITE, because the
        // file description takes the record's length from RL.
        procedure += "\n           MOVE LENGTH OF REC TO RL\n           WRITE REC\n";
    }
    const QByteArray program = "       IDENTIFICATION DIVISION.\n       PROGRAM-ID. V.\n"
                               "       ENVIRONMENT DIVISION.\n       INPUT-OUTPUT SECTION.\n       FILE-CONTROL.\n"
                               "           SELECT F ASSIGN TO \"data.dat\" ORGANIZATION SEQUENTIAL.\n"
                               "       DATA DIVISION.\n       FILE SECTION.\n"
                               "       FD F RECORD VARYING FROM 1 TO 16 DEPENDING ON RL.\n"
                               "       COPY \"rec.cpy\".\n"
                               "       WORKING-STORAGE SECTION.\n       01 RL PIC 9(4) COMP.\n"
                               "       PROCEDURE DIVISION.\n           OPEN OUTPUT F\n" +
                               procedure + "           CLOSE F\n           STOP RUN.\n";
    // The copybook has to exist before the compiler runs, since the program reads it by COPY.
    write("rec.cpy", copybook);
    // The format is chosen through the environment that the COBOL program inherits; it is taken
    // back right after the run.
    qputenv("COB_VARSEQ_FORMAT", "0");
    const QByteArray out = compileAndRun(folder.path(), program);
    qunsetenv("COB_VARSEQ_FORMAT");
    ASSERT_FALSE(out.isEmpty());
    // The adjustment adds the 4 bytes that these words leave out, and the table takes only as much
    // room as CNT says.
    writeFdd("variable", "ascii", "rdw-adjustment = 4\nvariable-size-occurs = yes\n");
    const harness::RunResult r = runFdd("t.fdd", true);
    ASSERT_TRUE(r.log.isEmpty()) << r.log[0].text.toStdString();
    EXPECT_EQ(r.columnNames, (QStringList{"CNT", "TV-1", "TN-1", "TV-2", "TN-2", "TV-3", "TN-3"}));
    // Trimming drops the last newline, which would otherwise give a fourth, empty line.
    const QList<QByteArray> lines = out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);
    ASSERT_EQ(r.rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // The displayed occurrences, then NULL for those beyond the count.
        QStringList expected;
        for (const QByteArray& shown : lines[i].split('|')) {
            bool isNumber = false;
            // DISPLAY shows a number with its leading zeros and sign, so '-007' is turned into -7
            // to match the cell; a part that is no number is compared as text.
            const int n = shown.trimmed().toInt(&isNumber);
            expected << (isNumber ? QString::number(n) : QString::fromLatin1(shown.trimmed()));
        }
        // Seven columns are CNT and three pairs. A count of 2 displays five values and gets two
        // NULLs; a count of 0 displays one and gets six.
        while (expected.size() < 7)
            expected << "<NULL>";
        EXPECT_EQ(harness::texts(r.rows[i]), expected) << "record " << i + 1;
    }
}

} // namespace
