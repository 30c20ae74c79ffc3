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

} // namespace
