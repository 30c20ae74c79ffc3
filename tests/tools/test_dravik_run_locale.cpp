// Round trips of the seven actions and of dravik-run's CSV under a locale
// whose decimal mark is a comma give the same rows as under C: no number
// text follows the process's locale.
#include "writer_targets.h"

#include <QDir>

using dravikrun::Result;
using dravikrun::Workspace;
using namespace writertarget;

namespace {

const char* const kLocales[] = {"C", "de_DE.UTF-8"};

void useLocale(Workspace& ws, const char* locale)
{
    ws.environment.insert(QStringLiteral("LC_ALL"), QLatin1String(locale));
    ws.environment.insert(QStringLiteral("LANG"), QLatin1String(locale));
}

// Numbers that lose digits or change under "%.16g" or a comma locale, as
// their shortest texts.
const QByteArray kNumbers[] = {"1.5", "-2.25", "1.5e+45", "0.30000000000000004", "1.7976931348623157e+308",
                               "-2.2250738585072014e-308", "5e-324", "123456.789"};

// An id column and `copies` columns of each number.
QByteArray numberRows(const QByteArray& header, int copies = 1)
{
    QByteArray csv = header + "\n";
    int id = 0;
    for (const QByteArray& n : kNumbers) {
        csv += QByteArray::number(++id);
        for (int i = 0; i < copies; ++i)
            csv += "," + n;
        csv += "\n";
    }
    return csv;
}

} // namespace

TEST(DravikRunLocale, CommaLocaleIsThere)
{
    ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the locale de_DE.UTF-8 is missing: run scripts/install-packages.sh as root";
    setlocale(LC_ALL, "C");
}

TEST(DravikRunLocale, CsvNumbersComeBackAsWritten)
{
    const QByteArray csv = numberRows("id:number,n:number");
    for (const char* locale : kLocales) {
        SCOPED_TRACE(locale);
        Workspace ws;
        useLocale(ws, locale);
        ws.write(QStringLiteral("doc.xml"), dravikrun::emptyDocument());
        ws.write(QStringLiteral("in.csv"), csv);
        const Result r = ws.run({QStringLiteral("-i"), QStringLiteral("in.csv"), QStringLiteral("doc.xml")});
        ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString();
        EXPECT_EQ(r.out, csv);
    }
}

// upsertOCI then OracleOCI through the stand-in: a number cell into a text
// column (bound as text), a text into NUMBER(10,2) and a large number read
// back as text.
TEST(DravikRunLocale, OracleRoundTrip)
{
    const QByteArray csv = "ID:number,PRICE,BIG:number,NOTE:number\n"
                           "1,2.25,1.5e+45,1.5\n"
                           "2,-0.5,0.30000000000000004,0.30000000000000004\n";
    QByteArray inC;
    for (const char* locale : kLocales) {
        SCOPED_TRACE(locale);
        Workspace ws;
        useLocale(ws, locale);
        Table table(Server::Oracle, ws.path(QString()),
                    QStringLiteral("ID NUMBER(10) PRIMARY KEY, PRICE NUMBER(10,2), BIG NUMBER, NOTE VARCHAR2(40)"));
        const Target writer{"upsertOCI", Server::Oracle, "operation='0'"};
        ws.write(QStringLiteral("w.xml"), "<document>\n" + writerElement(writer, table) + "</document>\n");
        ws.write(QStringLiteral("in.csv"), csv);
        const Result w = ws.run({QStringLiteral("-i"), QStringLiteral("in.csv"), QStringLiteral("w.xml")});
        ASSERT_EQ(w.exitCode, 0) << w.errText().toStdString();
        EXPECT_EQ(table.select(QStringLiteral("NOTE"), QStringLiteral("ID")), QStringLiteral("1.5\n0.30000000000000004"));
        ws.write(QStringLiteral("r.xml"), "<document>\n<OracleOCI version='3.02'" + table.connection()
                                              + ">\n<SQL>SELECT ID, PRICE, BIG, NOTE FROM " + table.name.toUtf8()
                                              + " ORDER BY ID</SQL>\n</OracleOCI>\n</document>\n");
        const Result r = ws.run({QStringLiteral("r.xml")});
        ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString();
        EXPECT_TRUE(r.out.contains("2.25")) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("1.5E+45")) << r.out.toStdString();
        if (inC.isNull())
            inC = r.out;
        else
            EXPECT_EQ(r.out, inC);
    }
}

// upsertPostgre (COPY and text batches) then Postgres (text and binary, the
// numerics as numbers): every number comes back as written.
TEST(DravikRunLocale, PostgresRoundTrip)
{
    REQUIRE_PG_SERVER();
    const QByteArray csv = numberRows("id:number,x:number,n:number", 2);
    for (const char* operation : {"0", "3"}) {
        for (const char* locale : kLocales) {
            SCOPED_TRACE(std::string(locale) + " operation " + operation);
            Workspace ws;
            useLocale(ws, locale);
            Table table(Server::Postgres, QString(), QStringLiteral("id int primary key, x float8, n numeric"));
            const Target writer{"upsertPostgre", Server::Postgres, ""};
            QByteArray element = writerElement(writer, table);
            element.replace("<keyCols>ID</keyCols>", "<keyCols>id</keyCols>");
            element.replace("version='3.01'", "version='3.01' operation='" + QByteArray(operation) + "'");
            ws.write(QStringLiteral("w.xml"), "<document>\n" + element + "</document>\n");
            ws.write(QStringLiteral("in.csv"), csv);
            const Result w = ws.run({QStringLiteral("-i"), QStringLiteral("in.csv"), QStringLiteral("w.xml")});
            ASSERT_EQ(w.exitCode, 0) << w.errText().toStdString();
            // The server holds each double as it came in, in the float8 and
            // the numeric column.
            QStringList expected;
            for (const QByteArray& n : kNumbers)
                expected.append(QString::fromLatin1(n + "|" + n));
            EXPECT_EQ(table.select(QStringLiteral("x::text, n::float8::text"), QStringLiteral("id")),
                      expected.join(QLatin1Char('\n')));
            for (const char* mode : {" binary='1' numIsFloat='1'", ""}) {
                SCOPED_TRACE(mode);
                ws.write(QStringLiteral("r.xml"), "<document>\n<Postgres version='4.02'" + QByteArray(mode)
                                                      + table.connection() + ">\n<sql>select id, x, n from "
                                                      + table.name.toUtf8() + " order by id</sql>\n</Postgres>\n</document>\n");
                const Result r = ws.run({QStringLiteral("r.xml")});
                ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString();
                const QList<QByteArray> lines = r.out.split('\n');
                ASSERT_GE(lines.size(), 5) << r.out.toStdString();
                // 1.5 and 1.5e+45 in x and in the numeric n, as numbers or as the server's text.
                EXPECT_TRUE(lines[1].startsWith("1,1.5,1.5")) << lines[1].toStdString();
                EXPECT_TRUE(lines[4].startsWith("4,0.30000000000000004,0.30000000000000004")) << lines[4].toStdString();
                // As numbers, every value comes back as it was written.
                if (*mode)
                    EXPECT_EQ(r.out.mid(r.out.indexOf('\n')), csv.mid(csv.indexOf('\n')));
            }
        }
    }
}

// Numerics read as numbers are the nearest doubles, under either locale.
TEST(DravikRunLocale, PostgresNumericsAsNumbersAreTheNearestDoubles)
{
    REQUIRE_PG_SERVER();
    for (const char* locale : kLocales) {
        SCOPED_TRACE(locale);
        Workspace ws;
        useLocale(ws, locale);
        ws.write(QStringLiteral("r.xml"),
                 "<document>\n<Postgres version='4.02' binary='1' numIsFloat='1'" + connectionAttributes(Server::Postgres)
                     + ">\n<sql>select '1e-1000'::numeric as tiny, '1.7976931348623157e308'::numeric as largest,"
                       " '-0.1234567890123456789012345678901234567890123456789012345678901234567890'::numeric as long,"
                       " '2.5'::numeric as plain</sql>\n</Postgres>\n</document>\n");
        const Result r = ws.run({QStringLiteral("r.xml")});
        ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString();
        EXPECT_EQ(r.out, "tiny:number,largest:number,long:number,plain:number\n"
                         "0,1.7976931348623157e+308,-0.12345678901234568,2.5\n");
    }
}

// upsertClickHouse then ClickHouse: what the server stores is what came in.
TEST(DravikRunLocale, ClickHouseRoundTrip)
{
    REQUIRE_CLICKHOUSE_SERVER();
    const QByteArray csv = numberRows("ID:integer,X:number");
    for (const char* locale : kLocales) {
        SCOPED_TRACE(locale);
        Workspace ws;
        useLocale(ws, locale);
        Table table(Server::ClickHouse, QString(), QStringLiteral("ID UInt32, X Float64"));
        const Target writer{"upsertClickHouse", Server::ClickHouse, ""};
        ws.write(QStringLiteral("w.xml"), "<document>\n" + writerElement(writer, table) + "</document>\n");
        ws.write(QStringLiteral("in.csv"), csv);
        const Result w = ws.run({QStringLiteral("-i"), QStringLiteral("in.csv"), QStringLiteral("w.xml")});
        ASSERT_EQ(w.exitCode, 0) << w.errText().toStdString();
        // The server's own text of each stored double.
        EXPECT_EQ(table.select(QStringLiteral("X = toFloat64(1.7976931348623157e308), X = 0.30000000000000004, isInfinite(X)"),
                               QStringLiteral("ID")),
                  QStringLiteral("0|0|0\n0|0|0\n0|0|0\n0|1|0\n1|0|0\n0|0|0\n0|0|0\n0|0|0"));
        ws.write(QStringLiteral("r.xml"), "<document>\n<ClickHouse version='3.68'" + table.connection()
                                              + ">\n<sql>SELECT ID, X FROM " + table.name.toUtf8()
                                              + " ORDER BY ID FORMAT TSVWithNames</sql>\n</ClickHouse>\n</document>\n");
        const Result r = ws.run({QStringLiteral("r.xml")});
        ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString();
        QList<QByteArray> lines = r.out.split('\n');
        ASSERT_EQ(lines.size(), 10) << r.out.toStdString();
        EXPECT_EQ(lines[1], "1,1.5");
        EXPECT_EQ(lines[2], "2,-2.25");
    }
}

TEST(DravikRunLocale, CobolRecordsAreTheSame)
{
    QByteArray inC;
    for (const char* locale : kLocales) {
        SCOPED_TRACE(locale);
        Workspace ws;
        useLocale(ws, locale);
        for (const char* name : {"cobol_read.xml", "cobol_accounts.fdd", "cobol_accounts.cpy", "cobol_accounts.dat"})
            ws.write(QLatin1String(name), dravikrun::example(name));
        const Result r = ws.run({QStringLiteral("cobol_read.xml")});
        ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString();
        EXPECT_TRUE(r.out.contains('.')) << r.out.toStdString();
        if (inC.isNull())
            inC = r.out;
        else
            EXPECT_EQ(r.out, inC);
    }
}
