// readCobol against GnuCOBOL: each program writes records with its own record
// description and DISPLAYs every field of them; read back through the
// component with that description as the copybook, every value equals what
// the program displayed (numbers as numbers, characters as text).
#include "cobol_fixture.h"

#include "support/qt_printers.h"

#include <QRegularExpression>

using namespace cobolfixture;

namespace {

enum Kind { Chars, Number, Edited };

struct Column {
    QString name;   // the column readCobol names
    QByteArray ref; // the COBOL reference that DISPLAYs it
    Kind kind;      // Edited: DISPLAYed through a numeric-edited item, for the
                    // items whose own DISPLAY leaves out scaling (P, COMP-5)
};

// "-001.50", "+0300", "0000065535" -> "-1.5", "300", "65535".
QString normalNumber(QString t)
{
    t = t.trimmed();
    bool negative = false;
    if (t.startsWith('-') || t.startsWith('+')) {
        negative = t.startsWith('-');
        t.remove(0, 1);
    } else if (t.endsWith('-') || t.endsWith('+')) {
        negative = t.endsWith('-');
        t.chop(1);
    }
    QString whole = t.section('.', 0, 0);
    QString fraction = t.contains('.') ? t.section('.', 1) : QString();
    while (whole.startsWith('0'))
        whole.remove(0, 1);
    while (fraction.endsWith('0'))
        fraction.chop(1);
    if (whole.isEmpty())
        whole = "0";
    QString n = fraction.isEmpty() ? whole : whole + "." + fraction;
    static const QRegularExpression number("^[0-9]+(\\.[0-9]+)?$");
    if (!number.match(n).hasMatch())
        return "not a number: " + t;
    return negative && n != "0" ? "-" + n : n;
}

// A program writing to data.dat one record per entry of records (each a list
// of statements), DISPLAYing the columns of each record on one line.
QByteArray program(const QByteArray& organization, const QVector<Column>& columns,
                   const QVector<QByteArray>& records, const QByteArray& afterMoves = QByteArray(),
                   bool freeForm = false)
{
    const QByteArray in = freeForm ? "" : "       ";
    QByteArray working;
    QByteArray display;
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].kind == Edited) {
            const QByteArray item = "E-" + QByteArray::number(i);
            working += in + "01 " + item + " PIC -(19)9.9(18).\n";
            display += in + "    MOVE " + columns[i].ref + " TO " + item + "\n";
        }
    display += in + "    DISPLAY ";
    for (int i = 0; i < columns.size(); ++i) {
        if (i)
            display += " \"|\"\n" + in + "        ";
        display += columns[i].kind == Edited ? "E-" + QByteArray::number(i) : columns[i].ref;
    }
    display += "\n";
    QByteArray text;
    text += in + "IDENTIFICATION DIVISION.\n" + in + "PROGRAM-ID. T.\n" + in + "ENVIRONMENT DIVISION.\n";
    text += in + "INPUT-OUTPUT SECTION.\n" + in + "FILE-CONTROL.\n";
    text += in + "    SELECT F ASSIGN TO \"data.dat\"\n" + in + "        ORGANIZATION " + organization + ".\n";
    text += in + "DATA DIVISION.\n" + in + "FILE SECTION.\n" + in + "FD F.\n" + in + "COPY \"rec.cpy\".\n";
    text += in + "WORKING-STORAGE SECTION.\n" + working;
    text += in + "PROCEDURE DIVISION.\n" + in + "    OPEN OUTPUT F\n";
    for (const QByteArray& moves : records) {
        text += in + "    INITIALIZE REC\n";
        // One statement a line, to stay within the fixed form's columns.
        for (QString statement : QString::fromLatin1(moves).split(QRegularExpression("\\s+(?=MOVE )")))
            if (!statement.trimmed().isEmpty())
                text += in + "    " + statement.trimmed().toLatin1() + "\n";
        text += display;
        text += afterMoves;
        text += in + "    WRITE REC\n";
    }
    text += in + "    CLOSE F\n" + in + "    STOP RUN.\n";
    return text;
}

class GnuCobolPeer : public CobolTest {
protected:
    // Writes the copybook and the FDD, runs the program, reads data.dat with
    // readCobol and compares each record with the program's lines.
    void check(const QByteArray& copybook, const QVector<Column>& columns, const QVector<QByteArray>& records,
               const QByteArray& organization = "SEQUENTIAL", const QStringList& flags = {},
               const QByteArray& fddMore = QByteArray(), const QByteArray& afterMoves = QByteArray(),
               const QByteArray& alphabet = "ascii")
    {
        write("rec.cpy", copybook);
        const bool freeForm = flags.contains("-free");
        writeFdd(organization == "SEQUENTIAL" ? "fixed" : "line-sequential", alphabet,
                 fddMore + (freeForm ? "source-format = free\n" : ""));
        const QByteArray out = compileAndRun(folder.path(), program(organization, columns, records, afterMoves,
                                                                     freeForm),
                                             flags);
        ASSERT_FALSE(out.isEmpty());
        QList<QByteArray> lines = out.split('\n');
        if (lines.last().isEmpty())
            lines.removeLast();
        ASSERT_EQ(lines.size(), records.size());

        const harness::RunResult r = runFdd("t.fdd", false);
        ASSERT_TRUE(r.log.isEmpty()) << r.log[0].text.toStdString();
        EXPECT_FALSE(r.hasError);
        QStringList names;
        for (const Column& c : columns)
            names << c.name;
        ASSERT_EQ(r.columnNames, names);
        ASSERT_EQ(r.rows.size(), records.size());
        for (int row = 0; row < records.size(); ++row) {
            const QList<QByteArray> shown = lines[row].split('|');
            ASSERT_EQ(shown.size(), columns.size()) << lines[row].toStdString();
            for (int i = 0; i < columns.size(); ++i) {
                SCOPED_TRACE(QStringLiteral("record %1, %2: %3").arg(row + 1).arg(columns[i].name,
                                                                                   QString::fromLatin1(shown[i]))
                                 .toStdString());
                const harness::Value v = r.rows[row][i];
                ASSERT_EQ(v.kind, harness::Value::Text);
                if (columns[i].kind != Chars)
                    EXPECT_EQ(normalNumber(v.text), normalNumber(QString::fromLatin1(shown[i])));
                else
                    EXPECT_EQ(v.text, QString::fromLatin1(shown[i]));
            }
        }
    }
};

TEST_F(GnuCobolPeer, DisplayUsageWithSignsScalingOccursAndRedefines)
{
    const QByteArray copybook = R"(      * Characters and zoned numbers.
       01  REC.
           05  NAME         PIC X(12).
           05  CODE-A       PIC A(3).
           05  BLANKS       PIC X(4).
           05  QTY          PIC 9(5).
           05  BAL          PIC S9(7)V99.
           05  LEAD-OVER    PIC S9(4) SIGN IS LEADING.
           05  LEAD-SEP     PIC S9(3)V9 SIGN LEADING SEPARATE CHARACTER.
           05  TRAIL-SEP    PIC S9(5) SIGN TRAILING SEPARATE.
           05  BIG          PIC S9(18).
           05  HUNDREDS     PIC 9(3)PP.
           05  SMALL        PIC SVPP9(3).
           05  PAIRS OCCURS 3 TIMES.
               10  P-KEY    PIC X(2).
               10  P-VAL    PIC S99.
           05  WHOLE        PIC X(6).
           05  PARTS REDEFINES WHOLE.
               10  PART-A   PIC X(3).
               10  PART-B   PIC 9(3).
               88  PART-OK  VALUE "ABC".
           05  FILLER       PIC X(3) VALUE SPACES.
)";
    const QVector<Column> columns = {
        {"NAME", "NAME", Chars},           {"CODE-A", "CODE-A", Chars},       {"BLANKS", "BLANKS", Chars},
        {"QTY", "QTY", Number},              {"BAL", "BAL", Number},              {"LEAD-OVER", "LEAD-OVER", Number},
        {"LEAD-SEP", "LEAD-SEP", Number},    {"TRAIL-SEP", "TRAIL-SEP", Number},  {"BIG", "BIG", Number},
        {"HUNDREDS", "HUNDREDS", Edited},    {"SMALL", "SMALL", Number},          {"P-KEY-1", "P-KEY(1)", Chars},
        {"P-VAL-1", "P-VAL(1)", Number},     {"P-KEY-2", "P-KEY(2)", Chars},    {"P-VAL-2", "P-VAL(2)", Number},
        {"P-KEY-3", "P-KEY(3)", Chars},    {"P-VAL-3", "P-VAL(3)", Number},     {"WHOLE", "WHOLE", Chars},
    };
    const QVector<QByteArray> records = {
        R"(MOVE "Ada Lovelace" TO NAME
           MOVE "ABC" TO CODE-A
           MOVE 12345 TO QTY
           MOVE -1234567.89 TO BAL
           MOVE -4321 TO LEAD-OVER
           MOVE -12.5 TO LEAD-SEP
           MOVE -99999 TO TRAIL-SEP
           MOVE -999999999999999999 TO BIG
           MOVE 12300 TO HUNDREDS
           MOVE -0.00123 TO SMALL
           MOVE "k1" TO P-KEY(1)  MOVE -1 TO P-VAL(1)
           MOVE "k2" TO P-KEY(2)  MOVE 99 TO P-VAL(2)
           MOVE "k3" TO P-KEY(3)  MOVE -99 TO P-VAL(3)
           MOVE "ABC123" TO WHOLE)",
        R"(MOVE 0 TO QTY
           MOVE 0 TO BAL)",
        R"(MOVE "  leading" TO NAME
           MOVE 99999 TO QTY
           MOVE 9999999.99 TO BAL
           MOVE 9999 TO LEAD-OVER
           MOVE 999.9 TO LEAD-SEP
           MOVE 1 TO TRAIL-SEP
           MOVE 999999999999999999 TO BIG
           MOVE 99900 TO HUNDREDS
           MOVE 0.00999 TO SMALL
           MOVE 7 TO P-VAL(2)
           MOVE "xyz" TO PART-A
           MOVE 42 TO PART-B)",
    };
    check(copybook, columns, records);
}

TEST_F(GnuCobolPeer, BinaryUsagesSizedOneTwoFourEight)
{
    const QByteArray copybook = R"(       01  REC.
           05  B1       PIC S9 COMP.
           05  B2U      PIC 99 BINARY.
           05  B4       PIC S9(4) COMP-4.
           05  B5U      PIC 9(5) COMP.
           05  B9       PIC S9(7)V99 COMP.
           05  B10      PIC S9(10) COMP.
           05  B18      PIC S9(18) BINARY.
           05  B18U     PIC 9(18) COMP.
           05  N4       PIC S9(4) COMP-5.
           05  N9U      PIC 9(9) COMP-5.
           05  N18      PIC S9(16)V99 COMP-5.
           05  GRP USAGE COMP.
               10  G1   PIC S9(3) OCCURS 2.
)";
    const QVector<Column> columns = {
        {"B1", "B1", Number},   {"B2U", "B2U", Number},   {"B4", "B4", Number},     {"B5U", "B5U", Number},
        {"B9", "B9", Number},   {"B10", "B10", Number},   {"B18", "B18", Number},   {"B18U", "B18U", Number},
        {"N4", "N4", Number},   {"N9U", "N9U", Number},   {"N18", "N18", Edited},   {"G1-1", "G1(1)", Number},
        {"G1-2", "G1(2)", Number},
    };
    const QVector<QByteArray> records = {
        R"(MOVE -9 TO B1  MOVE 99 TO B2U  MOVE -9999 TO B4  MOVE 99999 TO B5U
           MOVE -9999999.99 TO B9  MOVE -9999999999 TO B10
           MOVE -999999999999999999 TO B18  MOVE 999999999999999999 TO B18U
           MOVE -9999 TO N4  MOVE 999999999 TO N9U  MOVE -9999999999999999.99 TO N18
           MOVE -999 TO G1(1)  MOVE 999 TO G1(2))",
        R"(MOVE 0 TO B1)",
        R"(MOVE 9 TO B1  MOVE 1 TO B2U  MOVE 1 TO B4  MOVE 1 TO B5U  MOVE 0.01 TO B9
           MOVE 1234567890 TO B10  MOVE 1 TO B18  MOVE 1 TO B18U  MOVE 32 TO N4
           MOVE 1 TO N9U  MOVE 0.5 TO N18  MOVE -1 TO G1(1)  MOVE 1 TO G1(2))",
    };
    check(copybook, columns, records);
    // 1+1+2+4+4+8+8+8+2+4+8+4 bytes a record.
    EXPECT_EQ(QFileInfo(path("data.dat")).size(), 3 * 54);
}

TEST_F(GnuCobolPeer, BinaryUsagesSizedTwoFourEight)
{
    const QByteArray copybook = R"(       01  REC.
           05  B1       PIC S9 COMP.
           05  B2U      PIC 99 BINARY.
           05  B4       PIC S9(4) COMP-4.
           05  B9       PIC S9(7)V99 COMP.
           05  N2       PIC S99 COMP-5.
           05  TAIL     PIC X(3).
)";
    const QVector<Column> columns = {{"B1", "B1", Number}, {"B2U", "B2U", Number}, {"B4", "B4", Number},
                                     {"B9", "B9", Number}, {"N2", "N2", Number},   {"TAIL", "TAIL", Chars}};
    const QVector<QByteArray> records = {
        R"(MOVE -9 TO B1  MOVE 99 TO B2U  MOVE -9999 TO B4  MOVE -9999999.99 TO B9  MOVE -99 TO N2
           MOVE "end" TO TAIL)",
        R"(MOVE 5 TO B1  MOVE 0 TO B2U  MOVE 300 TO B4  MOVE 1.5 TO B9  MOVE 12 TO N2)",
    };
    // GnuCOBOL sizes COMP-5 by 1-2-4-8 whatever the binary size of COMP is.
    check(copybook, columns, records, "SEQUENTIAL", {"-fbinary-size=2-4-8"},
          "binary-size = 2-4-8\nnative-binary-size = 1-2-4-8\n");
    EXPECT_EQ(QFileInfo(path("data.dat")).size(), 2 * 14);
}

TEST_F(GnuCobolPeer, PackedDecimalInFreeForm)
{
    const QByteArray copybook = R"(>>SOURCE FORMAT IS FREE
*> Packed numbers, free source form.
01 REC.
  05 P1    PIC S9 COMP-3.
  05 P2U   PIC 99 PACKED-DECIMAL.
  05 P5    PIC S9(5) COMPUTATIONAL-3.
  05 P6    PIC S9(4)V99 COMP-3.
  05 P18   PIC S9(18) COMP-3.
  05 P18U  PIC 9(16)V99 COMP-3.
  05 PV    PIC SV9(3) COMP-3.
  05 TOTALS USAGE COMP-3 OCCURS 2.
    10 T-A PIC S9(5)V99.
    10 T-B PIC 9(3).
  05 TAG-TEXT PIC X(5).
)";
    const QVector<Column> columns = {
        {"P1", "P1", Number},     {"P2U", "P2U", Number},       {"P5", "P5", Number},         {"P6", "P6", Number},
        {"P18", "P18", Number},   {"P18U", "P18U", Number},     {"PV", "PV", Number},         {"T-A-1", "T-A(1)", Number},
        {"T-B-1", "T-B(1)", Number}, {"T-A-2", "T-A(2)", Number}, {"T-B-2", "T-B(2)", Number}, {"TAG-TEXT", "TAG-TEXT", Chars},
    };
    const QVector<QByteArray> records = {
        R"(MOVE -9 TO P1  MOVE 99 TO P2U  MOVE -99999 TO P5  MOVE -9999.99 TO P6
           MOVE -999999999999999999 TO P18  MOVE 9999999999999999.99 TO P18U  MOVE -0.999 TO PV
           MOVE -12345.67 TO T-A(1)  MOVE 999 TO T-B(1)  MOVE 0.01 TO T-A(2)  MOVE 1 TO T-B(2)
           MOVE "first" TO TAG-TEXT)",
        R"(MOVE 0 TO P1)",
        R"(MOVE 1 TO P1  MOVE 10 TO P2U  MOVE 100 TO P5  MOVE 0.5 TO P6  MOVE 1 TO P18
           MOVE 0.01 TO P18U  MOVE 0.001 TO PV  MOVE "last" TO TAG-TEXT)",
    };
    check(copybook, columns, records, "SEQUENTIAL", {"-free"});
}

TEST_F(GnuCobolPeer, LineSequentialRecords)
{
    const QByteArray copybook = R"(       01  REC.
           05  ID-NO        PIC 9(4).
           05  AMOUNT       PIC S9(5)V99.
           05  RATE         PIC S9V99 SIGN LEADING SEPARATE.
           05  NOTE         PIC X(20).
)";
    const QVector<Column> columns = {
        {"ID-NO", "ID-NO", Number}, {"AMOUNT", "AMOUNT", Number}, {"RATE", "RATE", Number}, {"NOTE", "NOTE", Chars}};
    const QVector<QByteArray> records = {
        R"(MOVE 1 TO ID-NO  MOVE -123.45 TO AMOUNT  MOVE -1.5 TO RATE  MOVE "short" TO NOTE)",
        R"(MOVE 2 TO ID-NO  MOVE 99999.99 TO AMOUNT  MOVE 9.99 TO RATE
           MOVE "twenty characters ok" TO NOTE)",
        R"(MOVE 9999 TO ID-NO)",
    };
    check(copybook, columns, records, "LINE SEQUENTIAL");
    // GnuCOBOL drops the trailing blanks of each line; they come back as blanks.
    QFile f(path("data.dat"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("0001001234u-150short\n"));
}

TEST_F(GnuCobolPeer, EbcdicCharactersAndZonedDigits)
{
    // GnuCOBOL writes no EBCDIC files itself (CODE-SET is not implemented):
    // the program turns the character part of each record into EBCDIC
    // (code page 037) before writing; the packed field stays as it is. The
    // lower-case letters p to y stand for the negative digits here.
    const QByteArray copybook = R"(       01  REC.
           05  CHARS.
               10  NAME     PIC X(10).
               10  QTY      PIC 9(3).
               10  BAL      PIC S9(3)V9.
               10  SEP      PIC S99 SIGN LEADING SEPARATE.
           05  PK           PIC S9(3) COMP-3.
)";
    const QVector<Column> columns = {{"NAME", "NAME", Chars}, {"QTY", "QTY", Number}, {"BAL", "BAL", Number},
                                     {"SEP", "SEP", Number},    {"PK", "PK", Number}};
    const QByteArray convert =
        "           INSPECT CHARS CONVERTING\n"
        "               \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"\n"
        "               & \"abcdefghijklmno\"\n"
        "               & \"0123456789 +-.pqrstuvwxy\"\n"
        "               TO X\"C1C2C3C4C5C6C7C8C9D1D2D3D4D5\"\n"
        "               & X\"D6D7D8D9E2E3E4E5E6E7E8E9\"\n"
        "               & X\"818283848586878889919293949596\"\n"
        "               & X\"F0F1F2F3F4F5F6F7F8F9404E604B\"\n"
        "               & X\"D0D1D2D3D4D5D6D7D8D9\"\n";
    const QVector<QByteArray> records = {
        R"(MOVE "Mined Cake" TO NAME  MOVE 123 TO QTY  MOVE -12.3 TO BAL  MOVE -7 TO SEP  MOVE -123 TO PK)",
        R"(MOVE "A.b-c+" TO NAME  MOVE 0 TO QTY  MOVE 99.9 TO BAL  MOVE 99 TO SEP  MOVE 999 TO PK)",
    };
    check(copybook, columns, records, "SEQUENTIAL", {}, QByteArray(), convert, "ebcdic");
}

TEST_F(GnuCobolPeer, MainframeItemsTakeTheRoomGnuCobolGivesThem)
{
    // GnuCOBOL keeps two bytes a national character (its own text in them is
    // not UTF-16, so the item is FILLER here), COMP-5 in the machine's order,
    // COMP-1/COMP-2 as IEEE little-endian and 38-digit packed and zoned items.
    const QByteArray copybook = R"(       01  REC.
           05  FILLER   PIC N(3).
           05  N5       PIC S9(4) COMP-5.
           05  N9U      PIC 9(9) COMP-5.
           05  F1       COMP-1.
           05  F2       USAGE COMP-2.
           05  P38      PIC S9(38) COMP-3.
           05  D38      PIC S9(36)V99.
           05  ONE      OCCURS 1 TIMES.
               10  ONE-V PIC X(2).
           05  TAIL     PIC X(3).
)";
    const QVector<Column> columns = {
        {"N5", "N5", Number},   {"N9U", "N9U", Number}, {"F1", "F1", Number},         {"F2", "F2", Number},
        {"P38", "P38", Number}, {"D38", "D38", Number}, {"ONE-V-1", "ONE-V(1)", Chars}, {"TAIL", "TAIL", Chars},
    };
    const QVector<QByteArray> records = {
        R"(MOVE -2 TO N5  MOVE 123456789 TO N9U  MOVE 1.5 TO F1  MOVE -1024.125 TO F2
           MOVE -12345678901234567890123456789012345678 TO P38
           MOVE -123456789012345678901234567890123456.78 TO D38
           MOVE "ab" TO ONE-V(1)  MOVE "end" TO TAIL)",
        R"(MOVE 0 TO F1  MOVE 99999999999999999999999999999999999999 TO P38  MOVE 0.25 TO F2)",
    };
    check(copybook, columns, records);
    EXPECT_EQ(QFileInfo(path("data.dat")).size(), 2 * (6 + 2 + 4 + 4 + 8 + 20 + 38 + 2 + 3));
}

TEST_F(GnuCobolPeer, LargerRedefinitionAsTheIbmDialectLaysItOut)
{
    // The area is as large as its largest description; TAIL follows it all.
    const QByteArray copybook = R"(       01  REC.
           05  KIND     PIC X.
           05  COMPANY  PIC X(3).
           05  PERSON   REDEFINES COMPANY.
               10  PN   PIC X(5).
           05  TAIL     PIC X(2).
)";
    const QVector<Column> columns = {{"KIND", "KIND", Chars}, {"COMPANY", "COMPANY", Chars}, {"TAIL", "TAIL", Chars}};
    const QVector<QByteArray> records = {
        R"(MOVE "P" TO KIND  MOVE "abcde" TO PN  MOVE "zz" TO TAIL)",
        R"(MOVE "C" TO KIND  MOVE "xyz" TO COMPANY  MOVE "yy" TO TAIL)",
    };
    check(copybook, columns, records, "SEQUENTIAL", {"-std=ibm"});
    EXPECT_EQ(QFileInfo(path("data.dat")).size(), 2 * 8);
}

} // namespace
