// A data file that cannot be read to its end fails the run with the system's
// reason and the record it reached: the rows before it were passed on, but
// the run does not look complete.
#include "byte_cases.h"

using namespace cobolfixture;

namespace {

class ReadErrors : public CobolTest {};

const QByteArray kCopybook = "       01  REC.\n           05  NAME  PIC X(8).\n           05  QTY   PIC 9(2).\n";

TEST_F(ReadErrors, AFolderOrAnUnreadableFileFailsTheRun)
{
    write("rec.cpy", kCopybook);
    QDir(folder.path()).mkdir("folder.dat");
    struct Case {
        const char* guards;
        QString data;
        QString reason;
    } cases[] = {
        {"a folder named as the data file", path("folder.dat"), "Is a directory"},
        // Reading memory the process has not mapped (address 0 on) fails with EIO.
        {"a file whose reads fail with EIO", QStringLiteral("/proc/self/mem"), "Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guards);
        write("t.fdd", "data = " + c.data.toUtf8() + "\norganization = fixed\nalphabet = ascii\ncopybook = rec.cpy\n");
        const harness::RunResult r = runFdd();
        ASSERT_EQ(r.log.size(), 1);
        EXPECT_EQ(r.log[0].text, QStringLiteral("Error: reading the COBOL data file failed: cannot read the data "
                                                "file %1 at record 1: %2")
                                     .arg(c.data, c.reason));
        EXPECT_TRUE(r.hasError);
        EXPECT_TRUE(r.rows.isEmpty());
        EXPECT_EQ(r.columnNames, QStringList({"NAME", "QTY"}));
    }
}

TEST_F(ReadErrors, EndlessFddFilesAndCopybooksAreRefusedAtTheirBound)
{
    // /dev/zero never ends: read whole, it would take the machine's memory.
    write("t.fdd", "data = data.dat\norganization = fixed\nalphabet = ascii\ncopybook = /dev/zero\n");
    write("data.dat", "");
    harness::RunResult r = runFdd();
    ASSERT_EQ(r.log.size(), 1);
    EXPECT_EQ(r.log[0].text, "Error: cannot open the FDD file '" + path("t.fdd") +
                                 "'\nthe copybook /dev/zero is larger than 64 MiB: it is not one");
    EXPECT_TRUE(r.hasError);

    CobolReader action(XMLNode::emptyNode(), &h.params);
    action.fileName = QStringLiteral("/dev/zero");
    r = h.run(&action);
    ASSERT_EQ(r.log.size(), 1);
    EXPECT_EQ(r.log[0].text, "Error: cannot open the FDD file '/dev/zero'\n"
                             "the FDD file /dev/zero is larger than 1 MiB: it is not one");
}

TEST_F(ReadErrors, AnIndexedFileIsRefusedWithWhatToDo)
{
    // A header record of 1024 bytes (record header 33 FC 00 00), indexed
    // (organisation 2 at offset 39), then records behind 2-byte headers.
    QByteArray header(1024, '\0');
    header[0] = '\x33';
    header[1] = '\xFC';
    header[37] = '\x3E';
    header[39] = '\x02';
    write("rec.cpy", kCopybook);
    write("data.dat", header + QByteArray("\x40\x0A", 2) + "Anvil   12");
    writeFdd();
    const harness::RunResult r = runFdd();
    ASSERT_EQ(r.log.size(), 1);
    EXPECT_EQ(r.log[0].text, "Error: cannot open the FDD file '" + path("t.fdd") + "'\nthe data file " +
                                 path("data.dat") + " is an indexed file: unload it as a sequential file first");
    EXPECT_TRUE(r.hasError);

    // The same bytes as a sequential file with a header left out by its offset.
    write("t.fdd", "data = data.dat\norganization = fixed\nalphabet = ascii\ncopybook = rec.cpy\n"
                   "file-start-offset = 1026\n");
    const harness::RunResult read = runFdd();
    EXPECT_TRUE(read.log.isEmpty());
    ASSERT_EQ(read.rows.size(), 1);
    EXPECT_EQ(harness::texts(read.rows[0]), QStringList({"Anvil", "12"}));
}

TEST_F(ReadErrors, ASignOfTheOtherOverpunchConventionSaysWhichKeyReadsIt)
{
    const QByteArray cpy = "       01  REC.\n           05  N  PIC S9(3).\n";
    struct Case {
        const char* guards;
        QByteArray data;
        QByteArray fdd;
        QString message;
    } cases[] = {
        {"a letter under the default", "12J", "",
         "record 1, column 1, field N: the byte 0x4A at position 3 is no digit with a sign: 'J' is a sign letter of "
         "the other convention, which overpunch = ebcdic-letters reads"},
        {"a brace under the default", "12{", "",
         "record 1, column 1, field N: the byte 0x7B at position 3 is no digit with a sign: '{' is a sign letter of "
         "the other convention, which overpunch = ebcdic-letters reads"},
        {"p to y under ebcdic-letters", "12q", "overpunch = ebcdic-letters\n",
         "record 1, column 1, field N: the byte 0x71 at position 3 is no digit with a sign: 'q' is a sign of the "
         "other convention, which overpunch = ascii reads"},
        {"a byte of neither", "12#", "",
         "record 1, column 1, field N: the byte 0x23 at position 3 is no digit with a sign"},
    };
    write("rec.cpy", cpy);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guards);
        write("data.dat", c.data);
        writeFdd("fixed", "ascii", c.fdd);
        const harness::RunResult r = runFdd();
        ASSERT_EQ(r.log.size(), 1);
        EXPECT_EQ(r.log[0].text, "Error: bad data in the COBOL data file: " + c.message);
    }
}

} // namespace
