// bad-data = fail | null | skip: what a record whose bytes hold no value in a
// field gives. Nothing is dropped silently: each column with bad data is
// reported once, at its first record, and the records are counted at the end.
#include "byte_cases.h"

using namespace cobolfixture;

namespace {

const QString N = QStringLiteral("<NULL>");

class BadData : public CobolTest {
protected:
    struct Case {
        const char* guards;
        QByteArray copybook;
        QByteArray data;
        QByteArray fdd;
        QVector<QStringList> rows;
        QStringList log; // level 1 and 2 lines, in order
        bool failed;
        QByteArray alphabet = "ascii";
    };

    void check(const Case& c)
    {
        SCOPED_TRACE(c.guards);
        write("rec.cpy", c.copybook);
        write("data.dat", c.data);
        writeFdd("fixed", c.alphabet, c.fdd);
        const harness::RunResult r = runFdd("t.fdd", true);
        QStringList log;
        for (const harness::LogLine& line : r.log)
            log << QString::number(line.level) + ": " + line.text;
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(r.hasError, c.failed);
        ASSERT_EQ(r.rows.size(), c.rows.size());
        for (int i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(harness::texts(r.rows[i]), c.rows[i]) << "row " << i + 1;
    }
};

// An IMS unload: detail records, and a summary record whose packed fields
// are all EBCDIC blanks.
const QByteArray kIms = "       01  REC.\n"
                        "           05  KIND  PIC X.\n"
                        "           05  AMT   PIC S9(9) COMP-3.\n"
                        "           05  CNT   PIC S9(5) COMP-3.\n";
const QByteArray kImsData = hex("C4 000012345C 00010C") + hex("E2 4040404040 404040") + hex("C4 000000001D 00001C") +
                            hex("E2 4040404040 404040");
const char* kAmtWhy = "record 2, column 2, field AMT: the sign nibble 0x0 of byte 5 is not a packed sign";
const char* kCntWhy = "record 2, column 3, field CNT: the sign nibble 0x0 of byte 3 is not a packed sign";
const QString kLater = QStringLiteral("; later records with bad data in this column are only counted");

TEST_F(BadData, BlankPackedFieldsOfASummaryRecord)
{
    const Case cases[] = {
        {"fail by default: the run stops at the record", kIms, kImsData, "", {{"D", "12345", "10"}},
         {QStringLiteral("1: Error: bad data in the COBOL data file: ") + kAmtWhy}, true, "ebcdic"},
        {"fail when given", kIms, kImsData, "bad-data = fail\n", {{"D", "12345", "10"}},
         {QStringLiteral("1: Error: bad data in the COBOL data file: ") + kAmtWhy}, true, "ebcdic"},
        {"null: the fields are NULL, reported once a column", kIms, kImsData, "bad-data = null\n",
         {{"D", "12345", "10"}, {"S", N, N}, {"D", "-1", "1"}, {"S", N, N}},
         {QStringLiteral("2: Warning: ") + kAmtWhy + ": the value is NULL (bad-data = null)" + kLater,
          QStringLiteral("2: Warning: ") + kCntWhy + ": the value is NULL (bad-data = null)" + kLater,
          "2: Warning: bad-data = null: 2 records with fields that could not be decoded, read as NULL"},
         false, "ebcdic"},
        {"skip: the records are left out, reported once a column", kIms, kImsData, "bad-data = skip\n",
         {{"D", "12345", "10"}, {"D", "-1", "1"}},
         {QStringLiteral("2: Warning: ") + kAmtWhy + ": the record is left out (bad-data = skip)" + kLater,
          QStringLiteral("2: Warning: ") + kCntWhy + ": the record is left out (bad-data = skip)" + kLater,
          "2: Warning: bad-data = skip: 2 records left out, holding fields that could not be decoded"},
         false, "ebcdic"},
    };
    for (const Case& c : cases)
        check(c);
}

TEST_F(BadData, ARecordOfLowValues)
{
    // A data set initialised with LOW-VALUES: one record of 0x00 bytes, then
    // a record written over it.
    const QByteArray cpy = "       01  REC.\n"
                           "           05  NAME  PIC X(4).\n"
                           "           05  QTY   PIC 9(3).\n"
                           "           05  P     PIC S9(3) COMP-3.\n";
    const QByteArray data = QByteArray(9, '\0') + "Anvil" + QByteArray("\x12\x3C", 2);
    const char* qty = "record 1, column 2, field QTY: the byte 0x00 at position 1 is not a digit";
    const char* p = "record 1, column 3, field P: the sign nibble 0x0 of byte 2 is not a packed sign";
    const QByteArray good = QByteArray(9, '\0') + "Anvl" + "012" + QByteArray("\x12\x3C", 2);
    const Case table[] = {
        {"fail: no row", cpy, good, "", {}, {QStringLiteral("1: Error: bad data in the COBOL data file: ") + qty},
         true},
        {"null: the text's NULs trimmed to an empty value, the numbers NULL", cpy, good, "bad-data = null\n",
         {{"", N, N}, {"Anvl", "12", "123"}},
         {QStringLiteral("2: Warning: ") + qty + ": the value is NULL (bad-data = null)" + kLater,
          QStringLiteral("2: Warning: ") + p + ": the value is NULL (bad-data = null)" + kLater,
          "2: Warning: bad-data = null: 1 record with fields that could not be decoded, read as NULL"},
         false},
        {"skip: the record is left out", cpy, good, "bad-data = skip\n", {{"Anvl", "12", "123"}},
         {QStringLiteral("2: Warning: ") + qty + ": the record is left out (bad-data = skip)" + kLater,
          QStringLiteral("2: Warning: ") + p + ": the record is left out (bad-data = skip)" + kLater,
          "2: Warning: bad-data = skip: 1 record left out, holding fields that could not be decoded"},
         false},
        {"a value that is no policy", cpy, good, "bad-data = ignore\n", {},
         {"1: Error: cannot open the FDD file '" + path("t.fdd") + "'\n" + path("t.fdd") +
          ", line 5: 'ignore' is not a value of 'bad-data'"},
         true},
    };
    for (const Case& c : table)
        check(c);
}

} // namespace
