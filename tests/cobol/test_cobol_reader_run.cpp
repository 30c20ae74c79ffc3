// readCobol runs on hand-made files: the rows and cells it outputs, the NULL
// and trim rules, the header boundary, and the messages of every failure,
// with the component's objects all released after each run.
#include "cobol_fixture.h"

#include "common/cells.h"
#include "support/qt_printers.h"

#include <QCoreApplication>

using namespace cobolfixture;
using namespace harness;

namespace {

// Runs the reader on small files with known bytes and compares its rows, column names, log and
// status with what those bytes must give. Most tests write a copybook, a data file and an FDD file
// into the fixture's folder and then run the action through the harness; one drives the action's
// calls itself, to see the raw cells. The files must be in place before the run starts, and a
// later write to the same name replaces the input of the next run. The last test stands outside
// the fixture and starts a copy of this program as a child process.
class ReaderRun : public CobolTest {};

// A record is 11 bytes, 8 of NAME and 3 of QTY. The sign of QTY has no byte of its own: it is part
// of the last digit, so in ASCII data '12p' is -120, the 'p' (0x70) being a 0 with a minus.
const QByteArray kTwoFields = "       01  REC.\n"
                              "           05  NAME  PIC X(8).\n"
                              "           05  QTY   PIC S9(3).\n";

TEST_F(ReaderRun, OutputsOneRowARecordWithNamedColumns)
{
    write("rec.cpy", kTwoFields);
    // Three records of 11 bytes with nothing between them; the third is eight blanks and then
    // '123'.
    write("data.dat", "Anvil   12pWidget  000        123");
    writeFdd();
    const RunResult r = runFdd();
    EXPECT_TRUE(r.log.isEmpty());
    EXPECT_FALSE(r.hasError);
    EXPECT_EQ(r.initResult, 0);
    EXPECT_EQ(r.columnNames, (QStringList{"NAME", "QTY"}));
    ASSERT_EQ(r.rows.size(), 3);
    EXPECT_EQ(texts(r.rows[0]), (QStringList{"Anvil", "-120"}));
    EXPECT_EQ(texts(r.rows[1]), (QStringList{"Widget", "0"}));
    // Blanks only: an empty name (not NULL) and a quantity that holds no number.
    EXPECT_EQ(r.rows[2][0], text(""));
    EXPECT_EQ(r.rows[2][1], text("123"));
}

TEST_F(ReaderRun, TrimDropsTrailingBlanksTabsAndZerosOnly)
{
    write("rec.cpy", "       01  REC.\n           05  V  PIC X(10).\n           05  N  PIC 9(2).\n");
    // The explicit length of 10 keeps the zero byte inside the text, where a plain literal would
    // end. Each record is 12 bytes: 10 of V and 2 of N.
    write("data.dat", QByteArray("  ab \t\0 \t ", 10) + "  " + QByteArray("          ", 10) + "07");
    writeFdd();
    // The second argument turns trimming on. The tail of blanks, tabs and the zero byte goes in
    // one piece, while the two leading blanks stay.
    RunResult r = runFdd("t.fdd", true);
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_EQ(r.rows[0][0], text("  ab"));
    EXPECT_EQ(r.rows[0][1], null()); // a number field of blanks
    EXPECT_EQ(r.rows[1][0], text(""));
    EXPECT_EQ(r.rows[1][1], text("7"));

    // Without trimming V keeps its 10 characters, but blanks in N are still NULL: that rule
    // belongs to the number field and does not depend on trimming.
    r = runFdd("t.fdd", false);
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_EQ(r.rows[0][0], text(QString::fromUtf16(u"  ab \t\0 \t ", 10)));
    EXPECT_EQ(r.rows[0][1], null());
    EXPECT_EQ(r.rows[1][0], text("          "));
}

// Runs the action by hand to look at the cell bytes of the first row.
TEST_F(ReaderRun, CellHeadersAtTheOneByteBoundary)
{
    // The three fields make one record of 254 bytes, exactly the size of the data file, so the
    // second compute call below finds the end.
    write("rec.cpy", "       01  REC.\n           05  A  PIC X(125).\n           05  B  PIC X(126).\n"
                     "           05  C  PIC X(3).\n");
    write("data.dat", QByteArray(125, 'a') + QByteArray(126, 'b') + "   ");
    writeFdd();
    CobolReader action(XMLNode::emptyNode(), &h.params);
    action.fileName = path("t.fdd");
    // The harness does not run this action, so the test sets the running state itself and keeps
    // the order init, setComputeFunction, compute calls, close.
    h.params.runStatus = GlobalParameters::Running;
    ASSERT_EQ(action.init(), 0);
    action.setComputeFunction();
    // 0 means the call went well and a row can be taken; at the end of the data the same call
    // returns 1.
    ASSERT_EQ(callComputeFunction(&action), 0);
    ASSERT_TRUE(action.takeRowReady(0));
    char** row = action.getOutputRowForOutputPin(0)->getAllColForWrite();
    // The bytes are read as unsigned, because where char is signed 0xFE would be negative and the
    // comparisons would fail.
    const unsigned char* a = reinterpret_cast<const unsigned char*>(row[0]);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(row[1]);
    const unsigned char* c = reinterpret_cast<const unsigned char*>(row[2]);
    // The header holds the length plus one in groups of seven bits, and the high bit marks its
    // last byte. 125 characters give 126, 0x7E, and with the mark 0xFE. 126 characters give 127,
    // which is written as 0x7F without the mark and then 0x80. An empty text gives 1, so 0x81.
    EXPECT_EQ(a[0], 0xFE); // 126: one byte
    EXPECT_EQ(a[1], 'a');
    EXPECT_EQ(b[0], 0x7F); // 127: two bytes
    EXPECT_EQ(b[1], 0x80);
    EXPECT_EQ(b[2], 'b');
    EXPECT_EQ(c[0], 0x81); // trimmed to nothing: an empty cell, written fresh
    EXPECT_NE(row[2], cells::emptyText());
    EXPECT_EQ(callComputeFunction(&action), 1);
    EXPECT_EQ(action.close(), 0);
    EXPECT_FALSE(action.hasError);
}

TEST_F(ReaderRun, DataFileWithoutRecordsGivesColumnsAndNoRow)
{
    write("rec.cpy", kTwoFields);
    // The file exists but has no bytes, which is no error; a file that does not exist fails the
    // run, as the failure table below shows.
    write("data.dat", "");
    for (const QByteArray organization : {"fixed", "line-sequential"}) {
        writeFdd(organization);
        const RunResult r = runFdd();
        EXPECT_TRUE(r.log.isEmpty());
        EXPECT_FALSE(r.hasError);
        // The names come from the copybook, so they are known even when no record is read.
        EXPECT_EQ(r.columnNames, (QStringList{"NAME", "QTY"}));
        EXPECT_TRUE(r.rows.isEmpty());
    }
}

TEST_F(ReaderRun, ManyRecordsAcrossTheReadBuffer)
{
    write("rec.cpy", "       01  REC.\n           05  N  PIC 9(7).\n           05  T  PIC X(6) OCCURS 2.\n");
    QByteArray data;
    QByteArray lines;
    const int count = 200000; // 19 bytes a record: several buffers
    for (int i = 0; i < count; ++i) {
        // Seven digits with leading zeros fill N exactly; the cells show the number without them.
        const QByteArray n = QByteArray::number(i).rightJustified(7, '0');
        data += n + "left  right ";
        // Odd records are short lines that end in CR LF, even ones reach the second T and end in
        // LF, so both line ends and both lengths occur in one file.
        lines += n + (i % 2 ? "left\r\n" : "left  right\n");
    }
    write("data.dat", data);
    write("lines.dat", lines);
    writeFdd();
    RunResult r = runFdd();
    ASSERT_TRUE(r.log.isEmpty());
    ASSERT_EQ(r.rows.size(), count);
    EXPECT_EQ(texts(r.rows[count - 1]), (QStringList{QString::number(count - 1), "left", "right"}));
    EXPECT_EQ(r.columnNames, (QStringList{"N", "T-1", "T-2"}));

    // This replaces the FDD file of the first half, so the same copybook now reads the line file.
    write("t.fdd", "data = lines.dat\norganization = line-sequential\nalphabet = ascii\ncopybook = rec.cpy\n");
    r = runFdd();
    ASSERT_TRUE(r.log.isEmpty());
    ASSERT_EQ(r.rows.size(), count);
    // Record 1 ends after 'left', 11 of its 19 bytes. The missing second T counts as blanks and
    // gives an empty text, not NULL.
    EXPECT_EQ(texts(r.rows[1]), (QStringList{"1", "left", ""}));
    EXPECT_EQ(texts(r.rows[count - 2]), (QStringList{QString::number(count - 2), "left", "right"}));
}

// One row of the failure table: the files to write and what the run must then report.
struct FailureCase {
    const char* what;
    QByteArray fdd;      // empty: no FDD file at all
    QByteArray copybook;
    // A null array means no data file at all; an empty one, from the literal "", means a file of
    // no bytes.
    QByteArray data;
    // '%1' stands for the full path of the FDD file and is filled in just before the comparison.
    QString message;     // the first line of the error
    QString detail;      // a part of what follows
    int rows;            // rows output before the failure
};

TEST_F(ReaderRun, EveryFailureLogsOneMessageAndMarksTheRunFailed)
{
    const QByteArray fdd = "data = data.dat\norganization = fixed\nalphabet = ascii\ncopybook = rec.cpy\n";
    const FailureCase cases[] = {
        {"no FDD file", "", kTwoFields, "", "Error: cannot open the FDD file '%1'", "cannot open the FDD file", 0},
        {"an unknown key", fdd + "colour = blue\n", kTwoFields, "", "Error: cannot open the FDD file '%1'",
         "line 5: unknown key 'colour'", 0},
        {"a bad value", "data = data.dat\norganization = indexed\nalphabet = ascii\ncopybook = rec.cpy\n", kTwoFields,
         "", "Error: cannot open the FDD file '%1'", "line 2: 'indexed' is not a value of 'organization'", 0},
        {"a missing key", "data = data.dat\norganization = fixed\ncopybook = rec.cpy\n", kTwoFields, "",
         "Error: cannot open the FDD file '%1'", "the key 'alphabet' is missing", 0},
        {"no data file", fdd, kTwoFields, QByteArray(), "Error: cannot open the FDD file '%1'",
         "cannot open the data file", 0},
        {"a broken copybook", fdd, "       01  REC.\n           05  A  PIC X(4).\n           05  B  PIC 9(3) COLOR 4.\n",
         "", "Error: cannot open the FDD file '%1'", "rec.cpy, line 3: 'COLOR' is not a clause", 0},
        {"no fields", fdd, "       01  REC.\n           05  FILLER  PIC X(4).\n           05  PIC 9.\n", "",
         "Error: No columns to extract from the COBOL data file?", "", 0},
        {"a short last record", fdd, kTwoFields, "Anvil   12pWidg", "Error: bad data in the COBOL data file: record 2 is short",
         "ends after 4 of its 11 bytes", 1},
        {"a letter in a number", fdd, kTwoFields, "Anvil   12pWidget  1x2",
         "Error: bad data in the COBOL data file: record 2, column 2, field QTY",
         "the byte 0x78 at position 2 is not a digit", 1},
        {"an overpunch that is no sign", fdd, kTwoFields, "Anvil   12}",
         "Error: bad data in the COBOL data file: record 1, column 2, field QTY",
         "the byte 0x7D at position 3 is no digit with a sign", 0},
        {"a packed nibble that is no digit", fdd,
         "       01  REC.\n           05  P  PIC S9(3) COMP-3.\n", QByteArray("\x12\x3C\x1A\x3C", 4),
         "Error: bad data in the COBOL data file: record 2, column 1, field P",
         "the nibble 0xA of byte 1 is not a digit", 1},
        {"a packed sign that is no sign", fdd, "       01  REC.\n           05  P  PIC S9(3) COMP-3.\n",
         QByteArray("\x12\x34", 2), "Error: bad data in the COBOL data file: record 1, column 1, field P",
         "the sign nibble 0x4 of byte 2 is not a packed sign", 0},
        {"a separate sign that is none", fdd,
         "       01  REC.\n           05  S  PIC S9(2) SIGN TRAILING SEPARATE.\n", "12+12*",
         "Error: bad data in the COBOL data file: record 2, column 1, field S",
         "the sign byte 0x2A is neither '+' nor '-'", 1},
        {"a line longer than the record",
         "data = data.dat\norganization = line-sequential\nalphabet = ascii\ncopybook = rec.cpy\n", kTwoFields,
         "Anvil   12p\nAnvil   12p and more\n",
         "Error: bad data in the COBOL data file: record 2 is a line", "longer than the record", 1},
        {"a packed item in a line-sequential file",
         "data = data.dat\norganization = line-sequential\nalphabet = ascii\ncopybook = rec.cpy\n",
         "       01  REC.\n           05  A  PIC X.\n           05  P  PIC S9(3) COMP-3.\n", "",
         "Error: cannot open the FDD file '%1'",
         "line 3: P is binary or packed, which a line-sequential file cannot hold", 0},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path("t.fdd"));
        QFile::remove(path("data.dat"));
        if (!c.fdd.isEmpty())
            write("t.fdd", c.fdd);
        write("rec.cpy", c.copybook);
        if (!c.data.isNull())
            write("data.dat", c.data);
        const RunResult r = runFdd();
        ASSERT_EQ(r.log.size(), 1);
        EXPECT_EQ(r.log[0].level, 1);
        const QString first = r.log[0].text.section('\n', 0, 0);
        EXPECT_TRUE(first.startsWith(QString(c.message).replace("%1", path("t.fdd")))) << r.log[0].text.toStdString();
        EXPECT_TRUE(r.log[0].text.contains(c.detail)) << r.log[0].text.toStdString();
        EXPECT_EQ(r.runStatus, GlobalParameters::Failed);
        EXPECT_TRUE(r.hasError);
        EXPECT_EQ(r.rows.size(), c.rows);
        EXPECT_EQ(liveObjects(), 0);
    }
}

TEST_F(ReaderRun, ExpandsTheFileNameAgainstTheDocumentFolder)
{
    write("rec.cpy", kTwoFields);
    write("data.dat", "Anvil   12p");
    writeFdd();
    h.params.documentFolder = folder.path();
    CobolReader action(parseDocument("<readCobol fileName='${NAME}.fdd'/>"), &h.params);
    // The variable is set after the action is built, so the test passes only if the name is
    // expanded during the run. '${NAME}.fdd' becomes 't.fdd', which is then looked up in the
    // document folder.
    qputenv("NAME", "t");
    const RunResult r = h.run(&action);
    // The environment belongs to the whole process, so the variable is removed before other tests
    // run.
    qunsetenv("NAME");
    EXPECT_TRUE(r.log.isEmpty());
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(texts(r.rows[0]), (QStringList{"Anvil", "-120"}));
}

TEST_F(ReaderRun, StopsWhenTheRunIsStopped)
{
    write("rec.cpy", kTwoFields);
    QByteArray data;
    for (int i = 0; i < 100000; ++i)
        data += "Anvil   12p";
    write("data.dat", data);
    writeFdd();
    RunOptions options;
    options.stopAfterRows = 10;
    CobolReader action(XMLNode::emptyNode(), &h.params);
    action.fileName = path("t.fdd");
    const RunResult r = h.run(&action, options);
    // The stop need not take effect at the very row that asks for it, so the count may pass 10 but
    // must stay below the full 100000.
    EXPECT_LT(r.rows.size(), 100000);
    EXPECT_GE(r.rows.size(), 10);
}

TEST_F(ReaderRun, ASecondRunOfTheSameActionReadsAgain)
{
    write("rec.cpy", kTwoFields);
    write("data.dat", "Anvil   12pWidget  000");
    writeFdd();
    // One object serves both runs, so the second has to start again at the first record and give
    // the same two rows.
    CobolReader action(XMLNode::emptyNode(), &h.params);
    action.fileName = path("t.fdd");
    for (int run = 0; run < 2; ++run) {
        const RunResult r = h.run(&action);
        EXPECT_TRUE(r.log.isEmpty());
        EXPECT_EQ(r.rows.size(), 2);
        EXPECT_EQ(liveObjects(), 0);
    }
}

// With a component that has nothing beyond the reader's table: a failed open
// says only what the action knows (the component is never called past its
// table for a reason), and a value too long for a text cell fails the run
// with the column and row instead of being written. The program copies
// itself beside that component and runs there.
TEST(TableOnlyComponent, NeverCalledPastItsTableAndCellsKeepTheirBound)
{
    if (qEnvironmentVariableIsSet("DRAVIK_TABLE_ONLY")) {
        QTemporaryDir folder;
        ActionHarness h;
        CobolReader refused(parseDocument("<readCobol fileName='" + folder.filePath("refused.fdd") + "'/>"), &h.params);
        RunResult r = h.run(&refused);
        ASSERT_EQ(r.log.size(), 1);
        EXPECT_EQ(r.log[0].text, "Error: cannot open the FDD file '" + folder.filePath("refused.fdd") + "'");
        EXPECT_EQ(r.runStatus, GlobalParameters::Failed);

        CobolReader tooLong(parseDocument("<readCobol trim='0' fileName='" + folder.filePath("t.fdd") + "'/>"),
                            &h.params);
        r = h.run(&tooLong);
        EXPECT_TRUE(r.rows.isEmpty());
        ASSERT_EQ(r.log.size(), 1);
        EXPECT_EQ(r.log[0].text, "Error: row 1, column 1: the value has 268435455 characters; a cell holds at "
                                 "most 268435454.");
        EXPECT_EQ(r.runStatus, GlobalParameters::Failed);
        return;
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    ASSERT_TRUE(dir.mkdir("bin") && dir.mkdir("cobol"));
    const QString copy = dir.filePath("bin/reader_run");
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
    ASSERT_TRUE(QFile::copy(DRAVIK_TABLE_ONLY_COMPONENT,
                            dir.filePath("cobol/23226DE6-C3FA-11D5-84D5-10C204000000.so")));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DRAVIK_TABLE_ONLY", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(copy, {"--gtest_filter=TableOnlyComponent.*"});
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

} // namespace
