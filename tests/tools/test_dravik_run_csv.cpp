// The CSV forms of dravik-run, through a document without actions: what goes
// in comes out, and bad input is named by its line.
#include "dravik_run_process.h"

#include "common/number_text.h"

#include <QRandomGenerator>
#include <charconv>
#include <cmath>

using dravikrun::Result;
using dravikrun::Workspace;

namespace {

struct Case {
    const char* name;
    QByteArray input;
    QByteArray output; // empty: the input itself
};

Result copyThrough(const Workspace& ws, const QByteArray& csv, const QStringList& extra = QStringList())
{
    ws.write(QStringLiteral("doc.xml"), dravikrun::emptyDocument());
    ws.write(QStringLiteral("in.csv"), csv);
    return ws.run(QStringList{QStringLiteral("-i"), QStringLiteral("in.csv")} + extra
                  + QStringList{QStringLiteral("doc.xml")});
}

} // namespace

// Canonical CSV comes back byte for byte, from a file and from a pipe.
TEST(DravikRunCsv, CanonicalFormsRoundTrip)
{
    const Case cases[] = {
        {"null and empty text", QByteArray("t,u\n,\"\"\n\"\",\nx,\n"), {}},
        {"one column: NULL is an empty line", QByteArray("t\n\n\"\"\na\n\n"), {}},
        {"quotes", QByteArray("t\n\"say \"\"hi\"\"\"\n\"\"\"\"\n\"a\"\"\"\n"), {}},
        {"commas", QByteArray("a,b\n\"x,y\",\",\"\n\",,,\",z\n"), {}},
        {"line breaks", QByteArray("a,b\n\"one\ntwo\",\"cr\r\nlf\"\n\"lone\rcr\",\"\n\"\n"), {}},
        {"non-ASCII", QByteArray("na\xc3\xafve,\xe6\x97\xa5\n\xc3\xa9t\xc3\xa9,\xe6\x97\xa5\xe6\x9c\xac\n"
                                 "\xf0\x9f\x98\x80,\"\xe2\x82\xac,\"\n"),
         {}},
        {"numbers that need 17 digits",
         QByteArray("x:number\n0.30000000000000004\n0.1\n5e-324\n1.7976931348623157e+308\n2.2250738585072014e-308\n"
                    "-0\n123456789012345680\n1e+21\n-1.2345678901234567e-100\n\nnan\ninf\n-inf\n"),
         {}},
        {"integers", QByteArray("n:integer,m:integer\n0,4294967294\n,7\n"), {}},
        {"typed header names", QByteArray("\"a,b:number\",\"q\"\":integer\",\"\",:number\n1,2,x,3\n"), {}},
        {"header only", QByteArray("a,b:number\n"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace ws;
        Result r = copyThrough(ws, c.input);
        EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();
        EXPECT_EQ(r.out, c.input);

        // The same through standard input.
        Result piped = ws.run({QStringLiteral("--input"), QStringLiteral("-"), QStringLiteral("doc.xml")}, c.input);
        EXPECT_EQ(piped.exitCode, 0) << piped.errText().toStdString();
        EXPECT_EQ(piped.out, c.input);
    }
}

// Other spellings of the same values come out in the canonical form.
TEST(DravikRunCsv, InputIsNormalised)
{
    const Case cases[] = {
        {"CRLF records", QByteArray("a,b\r\n1,2\r\n"), QByteArray("a,b\n1,2\n")},
        {"needless quotes", QByteArray("a,b\n\"x\",\"y z\"\n"), QByteArray("a,b\nx,y z\n")},
        {"no final line break", QByteArray("a,b\nx,y"), QByteArray("a,b\nx,y\n")},
        {"trailing empty field at the end", QByteArray("a,b\nx,"), QByteArray("a,b\nx,\n")},
        {"byte order mark", QByteArray("\xef\xbb\xbf" "a\nx\n"), QByteArray("a\nx\n")},
        {"number spellings", QByteArray("x:number\n1.50\n+3\n 7 \n1E5\n100000\n.5\n1e-400\nNaN\nInfinity\n\"2.5\"\n\"\"\n"),
         QByteArray("x:number\n1.5\n3\n7\n100000\n100000\n0.5\n0\nnan\ninf\n2.5\n\n")},
        {"integer spellings", QByteArray("n:integer\n007\n+5\n 9\n\"\"\n"), QByteArray("n:integer\n7\n5\n9\n\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace ws;
        Result r = copyThrough(ws, c.input);
        EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();
        EXPECT_EQ(r.out, c.output);
    }
}

// Malformed input is an error naming its line; the header and the rows
// before it are out, none after it, and the run fails.
TEST(DravikRunCsv, MalformedInputNamesTheLine)
{
    struct Bad {
        const char* name;
        QByteArray input;
        const char* message;
        QByteArray rowsOut; // output written despite the error
    };
    const Bad cases[] = {
        {"unterminated quote", QByteArray("a,b\n1,2\n3,\"open\n4,5\n"), "in.csv, line 3: a quoted field is not closed",
         QByteArray("a,b\n1,2\n")},
        {"too few fields", QByteArray("a,b\n1,2\n3\n4,5\n"), "in.csv, line 3: 1 fields where the header has 2",
         QByteArray("a,b\n1,2\n")},
        {"too many fields", QByteArray("a,b\n1,2,3\n"), "in.csv, line 2: 3 fields where the header has 2",
         QByteArray("a,b\n")},
        {"line counted across quoted line breaks", QByteArray("a,b\n\"x\ny\nz\",1\n2\n"),
         "in.csv, line 5: 1 fields where the header has 2", QByteArray("a,b\n\"x\ny\nz\",1\n")},
        {"text after a closing quote", QByteArray("a\n\"x\"y\n"), "in.csv, line 2: text after the closing quote",
         QByteArray("a\n")},
        {"quote inside an unquoted field", QByteArray("a\nx\"y\n"), "in.csv, line 2: a quote inside a field",
         QByteArray("a\n")},
        {"not a number", QByteArray("a,n:number\nx,1\ny,abc\n"), "in.csv, line 3, column \"n\": \"abc\" is not a number",
         QByteArray("a,n:number\nx,1\n")},
        {"number too large", QByteArray("n:number\n1e999\n"), "line 2, column \"n\": \"1e999\" is too large",
         QByteArray("n:number\n")},
        {"negative integer", QByteArray("i:integer\n-1\n"),
         "line 2, column \"i\": \"-1\" is not an integer from 0 to 4294967294",
         QByteArray("i:integer\n")},
        {"integer that reads as NULL", QByteArray("i:integer\n4294967295\n"), "\"4294967295\" is not an integer",
         QByteArray("i:integer\n")},
        {"fraction in an integer column", QByteArray("i:integer\n1.5\n"), "\"1.5\" is not an integer", QByteArray("i:integer\n")},
        {"invalid UTF-8", QByteArray("t\nok\nbad\xff\n"), "in.csv, line 3, column \"t\": the text is not valid UTF-8",
         QByteArray("t\nok\n")},
        {"overlong UTF-8", QByteArray("t\n\xc0\xaf\n"), "not valid UTF-8", QByteArray("t\n")},
        {"empty input", QByteArray(), "in.csv, line 1: the input is empty", QByteArray()},
        {"bad header", QByteArray("a,\"b\n"), "in.csv, line 1: a quoted field is not closed", QByteArray()},
        {"header not UTF-8", QByteArray("a,\xff\n1,2\n"), "in.csv, line 1: header field 2 is not valid UTF-8",
         QByteArray()},
        {"CR-only line ends", QByteArray("name\r1\r2\r"), "in.csv, line 1: a carriage return (CR) without a line feed",
         QByteArray()},
        {"bare CR in a row", QByteArray("a,b\r\n1,x\ry\r\n"), "in.csv, line 2: a carriage return", QByteArray("a,b\n")},
        {"bare CR after a quote", QByteArray("a\n\"x\"\ry\n"), "in.csv, line 2: a carriage return", QByteArray("a\n")},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace ws;
        Result r = copyThrough(ws, c.input);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_FALSE(r.crashed);
        EXPECT_TRUE(dravikrun::hasLine(r.errText(), QStringLiteral("ERROR: in.csv, line "), QString::fromUtf8(c.message)))
            << r.errText().toStdString();
        EXPECT_EQ(r.errText().count(QStringLiteral("ERROR: ")), 1) << r.errText().toStdString();
        EXPECT_EQ(r.out, c.rowsOut);
    }
}

// Large input read in many pieces: fields and line breaks split at every
// possible place come back whole.
TEST(DravikRunCsv, LargeInputRoundTrips)
{
    QRandomGenerator random(12345);
    const QByteArray pieces[] = {"a", "bc", "\"\"", ",", "\n", "\r\n", "\r", "\xc3\xa9", "\xe2\x82\xac",
                                 "\xf0\x9f\x98\x80", " ", "xyz"};
    QByteArray csv("text,number:number,count:integer,other\n");
    while (csv.size() < 6 * 1024 * 1024) {
        QByteArray text;
        int n = int(random.bounded(40));
        bool quoted = false;
        for (int i = 0; i < n; ++i) {
            const QByteArray& p = pieces[random.bounded(int(sizeof pieces / sizeof pieces[0]))];
            text += p;
            if (p.contains('"') || p.contains(',') || p.contains('\n') || p.contains('\r'))
                quoted = true;
        }
        if (quoted || text.isEmpty())
            text = '"' + text + '"';
        csv += text;
        csv += ',';
        char number[numbertext::kMaxNumberText];
        double value = random.generateDouble() * std::pow(10.0, double(random.bounded(40)) - 20);
        csv += QByteArray(number, int(numbertext::formatShortest(value, number) - number));
        csv += ',';
        csv += QByteArray::number(random.bounded(1000000u));
        csv += ",";
        if (random.bounded(3) != 0)
            csv += "plain";
        csv += '\n';
    }
    // One cell far larger than any read.
    QByteArray big(3 * 1024 * 1024, 'x');
    for (int i = 0; i < big.size(); i += 997)
        big[i] = '\n';
    csv += '"' + big + "\",1,2,\"\"\n";

    Workspace ws;
    ws.write(QStringLiteral("doc.xml"), dravikrun::emptyDocument());
    Result r = ws.run({QStringLiteral("-i"), QStringLiteral("-"), QStringLiteral("doc.xml")}, csv);
    ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString();
    EXPECT_EQ(r.out.size(), csv.size());
    EXPECT_TRUE(r.out == csv) << "the output differs from the input";
    EXPECT_TRUE(r.errText().contains(QStringLiteral(" rows in, ")));
}
