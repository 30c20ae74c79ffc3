// What the FDD dialog takes from a whole program: the first file's SELECT and
// FD entries, in fixed and free source form, and one message (never a crash)
// for a program cut anywhere or holding stray bytes.
#include "cobol/editor/program_record.h"

#include "support/qt_printers.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// A sample program with two files feeds the reader, which must return the name, assignment,
// organization and record text of the first file only. The fixed-form test reads it whole, and the
// damage test cuts and corrupts the same text. The free-form and varying-length tests bring short
// programs of their own. A call returns false with a text in error when it finds no usable record,
// and otherwise fills the ProgramRecord.
const char* kFixed =
    "000100 IDENTIFICATION DIVISION.\n"
    "000200 PROGRAM-ID. P.\n"
    "       ENVIRONMENT DIVISION.\n"
    "       INPUT-OUTPUT SECTION.\n"
    "       FILE-CONTROL.\n"
    "      * the report first\n"
    "           SELECT OPTIONAL Orders ASSIGN TO \"Orders.TXT\"\n"
    "               ORGANIZATION IS LINE SEQUENTIAL.\n"
    "           SELECT OTHER-F ASSIGN TO 'other.dat'.\n"
    "       DATA DIVISION.\n"
    "       FILE SECTION.\n"
    "       FD ORDERS\n"
    "           RECORD CONTAINS 12 CHARACTERS.\n"
    "       01 ORDER-REC.                                                   SEQ00001\n"
    "          05 O-ID   PIC 9(4).                                *> the key\n"
    "          05 O-AMT  PIC 9(6)V99.\n"
    "       FD OTHER-F.\n"
    "       01 OTHER-REC PIC X(10).\n"
    "       WORKING-STORAGE SECTION.\n"
    "       01 W PIC X.\n"
    "       PROCEDURE DIVISION.\n"
    "           STOP RUN.\n";

} // namespace

TEST(ProgramRecord, TheFirstFileOfAFixedFormProgram)
{
    ProgramRecord r;
    QString error;
    ASSERT_TRUE(readProgramRecord(QString::fromUtf8(kFixed), false, &r, &error)) << error.toStdString();
    // SELECT writes Orders and FD writes ORDERS, so the two entries have to be matched without
    // regard to case. The name comes out in capitals, while the quoted assignment below keeps its
    // own case.
    EXPECT_EQ(r.fileName, QStringLiteral("ORDERS"));
    EXPECT_EQ(r.assignedTo, QStringLiteral("Orders.TXT"));
    EXPECT_TRUE(r.lineSequential);
    EXPECT_TRUE(r.copyName.isEmpty());
    EXPECT_EQ(r.firstLine, 14);
    // The record text is the source as it stands, with the text past column 72 and the inline
    // comment kept. It stops before the next FD.
    EXPECT_EQ(r.recordText, QStringLiteral("       01 ORDER-REC.                                                   SEQ00001\n"
                                           "          05 O-ID   PIC 9(4).                                *> the key\n"
                                           "          05 O-AMT  PIC 9(6)V99.\n"));
}

TEST(ProgramRecord, FreeFormOnOneLineAndACopiedRecord)
{
    const QString program = QStringLiteral(
        "identification division. program-id. q.\n"
        "environment division. input-output section. file-control.\n"
        "  select f assign to dynamic data-name organization sequential.\n"
        "data division. file section. fd f. 01 r. 05 a pic x(3).\n"
        "procedure division. stop run.\n");
    ProgramRecord r;
    QString error;
    ASSERT_TRUE(readProgramRecord(program, true, &r, &error)) << error.toStdString();
    // DYNAMIC is passed over as a keyword; the word after it is the assignment.
    EXPECT_EQ(r.assignedTo, QStringLiteral("data-name"));
    EXPECT_FALSE(r.lineSequential);
    EXPECT_EQ(r.firstLine, 4);
    // What precedes the 01 on its line is replaced by blanks, so the record keeps its column: 14 +
    // 1 + 13 + 1 + 5 + 1 = 35 characters stand before it.
    EXPECT_EQ(r.recordText, QStringLiteral("                                   01 r. 05 a pic x(3).\n"));

    // The division headers are left out here, and the reader still finds the file from
    // FILE-CONTROL and FILE SECTION.
    const QString copied = QStringLiteral(
        "file-control. select f assign to 'f.dat'.\n"
        "file section. fd f. copy Rec.\n"
        "working-storage section.\n");
    ASSERT_TRUE(readProgramRecord(copied, true, &r, &error)) << error.toStdString();
    EXPECT_EQ(r.copyName, QStringLiteral("Rec"));
}

TEST(ProgramRecord, ACutOrDamagedProgramGivesOneMessage)
{
    const QString whole = QString::fromUtf8(kFixed);
    // Every proper prefix is tried in both source forms, from the empty text up to one character
    // short of the whole.
    for (bool freeForm : {false, true})
        for (int n = 0; n < whole.size(); ++n) {
            ProgramRecord r;
            QString error;
            const bool ok = readProgramRecord(whole.left(n), freeForm, &r, &error);
            // Success is allowed, because a cut behind the first record can leave all that is
            // needed. Only a failure without a message is wrong.
            if (!ok) {
                EXPECT_FALSE(error.isEmpty()) << n;
            }
        }
    // The fixed seed gives the same damaged programs in each run, so a failing round can be
    // repeated.
    QRandomGenerator random(16);
    for (int round = 0; round < 300; ++round) {
        QString damaged = whole;
        for (int k = 0; k < 8; ++k)
            damaged[int(random.bounded(damaged.size()))] = QChar(ushort(random.bounded(1, 0x250)));
        ProgramRecord r;
        QString error;
        if (!readProgramRecord(damaged, round % 2 == 0, &r, &error)) {
            EXPECT_FALSE(error.isEmpty()) << round;
        }
    }
}

TEST(ProgramRecord, RecordsOfVaryingLengthAreVariable)
{
    struct Case {
        const char* fdClauses;
        bool variable;
    };
    // A range of lengths, VARYING or mode V makes the file variable. A single length, mode F or a
    // BLOCK clause does not, though the last also holds the word RECORDS.
    const Case cases[] = {
        {"RECORD VARYING FROM 1 TO 40 DEPENDING ON RL", true},
        {"RECORD IS VARYING IN SIZE", true},
        {"RECORDING MODE IS V", true},
        {"RECORDING V", true},
        {"RECORD CONTAINS 10 TO 40 CHARACTERS", true},
        {"RECORD CONTAINS 40 CHARACTERS", false},
        {"RECORDING MODE F", false},
        {"BLOCK CONTAINS 0 RECORDS", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fdClauses);
        const QString program = QStringLiteral("       ENVIRONMENT DIVISION.\n       INPUT-OUTPUT SECTION.\n"
                                               "       FILE-CONTROL.\n           SELECT F ASSIGN TO \"f.dat\".\n"
                                               "       DATA DIVISION.\n       FILE SECTION.\n"
                                               "       FD F %1.\n       01 R PIC X(40).\n")
                                    .arg(QLatin1String(c.fdClauses));
        ProgramRecord r;
        QString error;
        ASSERT_TRUE(readProgramRecord(program, false, &r, &error)) << error.toStdString();
        EXPECT_EQ(r.variable, c.variable);
        EXPECT_FALSE(r.lineSequential);
    }
}
