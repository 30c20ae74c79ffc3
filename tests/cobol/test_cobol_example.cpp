// The shipped example read by dravik-run: examples/cobol_read.xml prints the
// three accounts of examples/cobol_accounts.dat; a bad record fails the run.
#include "tools/dravik_run_process.h"

#include <gtest/gtest.h>

namespace {

TEST(CobolExample, DravikRunPrintsTheAccounts)
{
    dravikrun::Workspace w;
    const dravikrun::Result r =
        w.run({"--log-level", "1", "--no-progress", QStringLiteral(DRAVIK_SOURCE_DIR "/examples/cobol_read.xml")});
    ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString();
    EXPECT_EQ(r.out,
              "ACCT-ID,ACCT-NAME,ACCT-TYPE,ACCT-BALANCE,ACCT-LIMIT,ACCT-YEAR,ACCT-MONTH,ACCT-DAY,ACCT-RATE,"
              "ACCT-VISITS-1,ACCT-VISITS-2,ACCT-VISITS-3\n"
              "1001,Ada Lovelace,P,1234.56,5000.00,1843,7,1,1.2500,12,3,0\n"
              "1002,Tunnel Paint Ltd,B,-98765.43,250000.00,1999,12,31,-0.5000,-4,250,9999\n"
              "1003,Grace Hopper,P,0.00,0.00,1906,12,9,12.3456,1,2,3\n");
}

TEST(CobolExample, ABadRecordFailsTheRun)
{
    dravikrun::Workspace w;
    QFile cpy(QStringLiteral(DRAVIK_SOURCE_DIR "/examples/cobol_accounts.cpy"));
    ASSERT_TRUE(cpy.open(QIODevice::ReadOnly));
    w.write("cobol_accounts.cpy", cpy.readAll());
    QFile dat(QStringLiteral(DRAVIK_SOURCE_DIR "/examples/cobol_accounts.dat"));
    ASSERT_TRUE(dat.open(QIODevice::ReadOnly));
    QByteArray data = dat.readAll();
    data[65 + 27] = '\x5A'; // a nibble of the second balance that is no digit
    w.write("cobol_accounts.dat", data);
    w.write("a.fdd", "data = cobol_accounts.dat\norganization = fixed\nalphabet = ascii\ncopybook = cobol_accounts.cpy\n");
    w.write("a.xml", "<document><readCobol version='3.22' fileName='a.fdd'/></document>");
    const dravikrun::Result r = w.run({"--log-level", "1", "--no-progress", "a.xml"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.count('\n'), 2); // the header and the first account
    EXPECT_TRUE(r.errText().contains(
        "Error: bad data in the COBOL data file: record 2, column 4, field ACCT-BALANCE: the nibble 0xA of byte 1"))
        << r.errText().toStdString();
}

} // namespace
