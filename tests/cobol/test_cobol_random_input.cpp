// Random record bytes and damaged copybooks: every run either reads or fails
// with one message; none crashes or reads past a record (the sanitizer build
// watches the bytes).
#include "cobol_fixture.h"

#include <random>

using namespace cobolfixture;
using namespace harness;

namespace {

// Feeds pseudo-random data files and randomly altered copybooks to the reader and checks how each
// run ends. A test first writes the inputs that stay fixed, then in a loop rewrites the one it
// varies and runs again. The generators have fixed seeds and live outside the loops, so a repeated
// test sees the same inputs while every round goes on to new numbers. Two tests share one helper
// for the verdict; the copybook test checks for itself.
class RandomInput : public CobolTest {
protected:
    // The run reads data.dat, or fails with one message of bad data.
    void expectValuesOrOneDataError()
    {
        // A failed ASSERT leaves only this helper; the loop that called it goes on with the next
        // round.
        const RunResult r = runFdd();
        ASSERT_LE(r.log.size(), 1);
        if (!r.log.isEmpty()) {
            EXPECT_TRUE(r.log[0].text.startsWith("Error: bad data in the COBOL data file"))
                << r.log[0].text.toStdString();
        }
        ASSERT_TRUE(r.trap.isEmpty()) << r.trap.toStdString();
    }
};

// One record takes 27 bytes: T 3, Z 4, L 3 with its own sign byte, P 4 (six digits and a sign
// nibble, rounded up), B 2, N 4 and E 7.
const QByteArray kMixed = "       01  REC.\n"
                          "           05  T    PIC X(3).\n"
                          "           05  Z    PIC S9(3)V9.\n"
                          "           05  L    PIC S9(2) SIGN LEADING SEPARATE.\n"
                          "           05  P    PIC S9(4)V99 COMP-3.\n"
                          "           05  B    PIC S9(4) COMP.\n"
                          "           05  N    PIC 9(9) COMP-5.\n"
                          "           05  E    PIC ZZ9.99-.\n";

TEST_F(RandomInput, RandomRecordBytesGiveValuesOrOneDataError)
{
    std::mt19937 random(1234);
    write("rec.cpy", kMixed);
    for (const QByteArray alphabet : {"ascii", "ebcdic"}) {
        writeFdd("fixed", alphabet);
        for (int round = 0; round < 300; ++round) {
            // With 0 to 59 bytes against a record of 27, the file can be empty, end inside a
            // record, or hold one or two full ones.
            QByteArray data(int(random() % 60), '\0');
            for (char& c : data)
                c = char(random() % 4 == 0 ? '0' + random() % 10 : random());
            write("data.dat", data);
            expectValuesOrOneDataError();
        }
    }
}

TEST_F(RandomInput, DamagedCopybooksAreReadOrRefused)
{
    std::mt19937 random(99);
    write("data.dat", QByteArray(200, '1'));
    writeFdd();
    const QByteArray symbols = " .()-'\"\n9XSVPCOMPICOCCURS0123456789*>";
    for (int round = 0; round < 400; ++round) {
        QByteArray copybook = kMixed;
        // One to six bytes are overwritten in place, so the length stays the same; a newline among
        // the symbols can split a line.
        const int changes = 1 + int(random() % 6);
        for (int k = 0; k < changes; ++k)
            copybook[int(random() % copybook.size())] = symbols[int(random() % symbols.size())];
        write("rec.cpy", copybook);
        // The message text is left open, since either the copybook or the 200 data bytes may stop
        // the run.
        const RunResult r = runFdd();
        ASSERT_LE(r.log.size(), 1) << copybook.toStdString();
        ASSERT_TRUE(r.trap.isEmpty()) << r.trap.toStdString();
    }
}

// CNT comes from the data, so its digit can claim up to 9 entries of a table that has 4. B-PART
// lies over A-PART: the same bytes are read as floating point or as integer and edited text.
const QByteArray kMainframe = "       01  REC.\n"
                              "           05  KIND  PIC X.\n"
                              "           05  CNT   PIC 9.\n"
                              "           05  T     OCCURS 0 TO 4 DEPENDING ON CNT.\n"
                              "               10  TN  PIC N(2).\n"
                              "               10  TP  PIC S9(3) COMP-3.\n"
                              "           05  A-PART.\n"
                              "               10  F1  COMP-1.\n"
                              "               10  F2  COMP-2.\n"
                              "           05  B-PART REDEFINES A-PART.\n"
                              "               10  BIG PIC S9(20) COMP-5.\n"
                              "               10  ED  PIC S9(3).99.\n"
                              "               10  LEN PIC 9(2).\n";

TEST_F(RandomInput, RandomMainframeFilesGiveValuesOrOneDataError)
{
    std::mt19937 random(4321);
    write("rec.cpy", kMainframe);
    const QByteArray forms[][2] = {
        {"variable", "segment-field = KIND\nsegment = A : A-PART\nsegment = B : B-PART\nsegment-other = skip\n"},
        {"variable-blocked", "variable-size-occurs = yes\nrdw-byte-order = little\n"},
        {"fixed", "variable-size-occurs = yes\nfloat-format = ibm-hex\n"},
        {"fixed", "record-length-field = CNT\nrecord-length-adjustment = 2\n"},
        {"variable", "code-page = UTF-8\nrdw-adjustment = 4\nfile-start-offset = 1\n"},
    };
    for (const auto& form : forms)
        for (const QByteArray alphabet : {"ascii", "ebcdic"}) {
            writeFdd(form[0], alphabet, form[1]);
            for (int round = 0; round < 150; ++round) {
                QByteArray data(1 + int(random() % 120), '\0'); // the start offset needs a byte
                // A third of the bytes are 0 to 15, which makes short lengths likely in descriptor
                // words; a sixth are the digits 0 to 4, which fit CNT.
                for (char& c : data)
                    c = char(random() % 3 == 0 ? random() % 16 : random() % 4 == 0 ? '0' + random() % 5 : random());
                write("data.dat", data);
                expectValuesOrOneDataError();
            }
        }
}

} // namespace
