// Operation 1, the binary COPY: every value in its column's binary form. The
// same input written by the CSV COPY and the binary COPY into twin tables
// gives the same rows, statuses and refusals.
#include "postgres/test_postgres_writer_server.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace harness;

namespace {

const pgwtest::Role& me() { return pgwtest::role("pgw_binary_copy"); }

std::string logOf(const RunResult& r)
{
    QString all;
    for (const LogLine& l : r.log)
        all += QString::number(l.level) + ": " + l.text + "\n";
    return all.toStdString();
}

struct Outcome {
    RunResult run;
    QString table; // the rows as the server prints them
};

class BinaryCopy : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_PG_SERVER(); }

    // Writes rows with operation into a new table of the given columns.
    Outcome write(int operation, const QString& columns, const QVector<Column>& input, const QVector<Row>& rows,
                  const QString& more = QString())
    {
        const QString name = operation == 0 ? "twin_csv" : "twin_binary";
        me().sql(QString("DROP TABLE IF EXISTS %1; CREATE TABLE %1 (n serial, %2)").arg(name, columns));
        ActionHarness h;
        auto w = pgwtest::makeWriter(
            me(), &h.params, QString("table='%1' operation='%2' rowSetBufferSize='4' %3").arg(name).arg(operation).arg(more));
        h.setInput(input, rows);
        Outcome out;
        out.run = h.run(w.get());
        QStringList names;
        for (const Column& c : input)
            names.append(QString("coalesce(\"%1\"::text, '<null>')").arg(c.name));
        out.table = me().sql(QString("SELECT %1 FROM %2 ORDER BY n").arg(names.join(", "), name));
        return out;
    }
};

} // namespace

TEST_F(BinaryCopy, StoresWhatTheCsvCopyStores)
{
    const QString columns = "i2 int2, i4 int4, i8 int8, f4 float4, f8 float8, num numeric, num2 numeric(8,2), b bool, "
                            "t text, v varchar(20), c char(4), j jsonb, u uuid";
    const QVector<Column> input = {textColumn("i2"), integerColumn("i4"), numberColumn("i8"), numberColumn("f4"),
                                   numberColumn("f8"), textColumn("num"), numberColumn("num2"), textColumn("b"),
                                   textColumn("t"), numberColumn("v"), textColumn("c"), textColumn("j"),
                                   textColumn("u")};
    const QVector<Row> rows = {
        {text("-32768"), integer(0), number(999999999999999.0), number(1.5), number(0.1), text("0"), number(12.345),
         text("true"), text("Grüße, \"x\" 'y'"), number(1e21), text("ab"), text("{\"a\": [1, 2.50]}"),
         text("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11")},
        {text(" 32767 "), integer(2147483647u), number(-1e14), number(-0.0), number(1e300), text("-1234567.890123e-3"),
         number(-0.005), text("off"), text(""), number(0.1), text("abcd"), text("null"),
         text("{A0EEBC999C0B4EF8BB6D6BB9BD380A11}")},
        {text("+7"), null(), number(123456789012.0), number(3.4e38), number(5e-324), text("1e20"), number(99999.994),
         text("Y"), text("line\nbreak\\tab"), number(-0.0), text("x"), text("[]"), text("a0ee-bc99-9c0b-4ef8-bb6d-6bb9-bd38-0a11")},
        {null(), integer(7), null(), null(), null(), null(), null(), null(), null(), null(), null(), null(), null()},
        {text("1"), integer(1), number(1), number(std::numeric_limits<double>::infinity()),
         number(-std::numeric_limits<double>::infinity()), text("NaN"), number(0), text("1"), text("\u00e9\u4e2d\U0001F600"),
         number(100000), text("  "), text("\"\\u00e9\""), text("00000000-0000-0000-0000-000000000000")},
        {text("0"), integer(0), number(0), number(std::nan("")), number(std::nan("")), text("-0.000"), number(1e5),
         text("0"), text("x"), number(2.5), text("q"), text("1.0e2"), text("ffffffff-ffff-ffff-ffff-ffffffffffff")},
    };
    const Outcome csv = write(0, columns, input, rows);
    const Outcome binary = write(1, columns, input, rows);
    EXPECT_TRUE(csv.run.logTexts(1).isEmpty()) << logOf(csv.run);
    EXPECT_TRUE(binary.run.logTexts(1).isEmpty()) << logOf(binary.run);
    EXPECT_EQ(pgwtest::statuses(binary.run), pgwtest::statuses(csv.run));
    EXPECT_EQ(pgwtest::statuses(binary.run).count("OK"), rows.size()) << logOf(csv.run) << logOf(binary.run);
    EXPECT_EQ(binary.table, csv.table);
    EXPECT_EQ(me().sql("SELECT count(*) FROM twin_binary"), QString::number(rows.size()));
}

TEST_F(BinaryCopy, ValuesAColumnCannotTakeAreRefusedRowByRow)
{
    const QString columns = "i4 int4, i2 int2, f4 float4, num numeric, b bool, u uuid, v varchar(3)";
    const QVector<Column> input = {textColumn("i4"), numberColumn("i2"), textColumn("f4"), textColumn("num"),
                                   integerColumn("b"), textColumn("u"), textColumn("v")};
    const Row good = {text("1"), number(1), text("1"), text("1"), integer(1), text("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"),
                      text("abc")};
    auto with = [&](int column, const Value& v) {
        Row r = good;
        r[column] = v;
        return r;
    };
    const QVector<Row> rows = {
        good,
        with(0, text("abc")),         // invalid input syntax for type integer
        with(0, text("2147483648")),  // out of range for type integer
        with(1, number(1.5)),         // invalid input syntax for type smallint
        with(1, number(40000)),       // out of range for type smallint
        good,
        with(2, text("1e50")),        // out of range for type real
        with(3, text("1.2.3")),       // invalid input syntax for type numeric
        with(4, integer(2)),          // invalid input syntax for type boolean
        with(5, text("a0eebc99")),    // invalid input syntax for type uuid
        with(6, text("abcd")),        // too long for varchar(3): the server refuses it
        good,
    };
    const Outcome csv = write(0, columns, input, rows);
    const Outcome binary = write(1, columns, input, rows);
    const QStringList expected = {"OK", "ERROR", "ERROR", "ERROR", "ERROR", "OK",
                                  "ERROR", "ERROR", "ERROR", "ERROR", "ERROR", "OK"};
    EXPECT_EQ(pgwtest::statuses(csv.run), expected) << logOf(csv.run);
    EXPECT_EQ(pgwtest::statuses(binary.run), expected) << logOf(binary.run);
    EXPECT_EQ(binary.table, csv.table);
    EXPECT_EQ(binary.table.count('\n'), 2);
    EXPECT_FALSE(binary.run.hasError);
    EXPECT_TRUE(binary.run.hasWarning);
    // A warning for every refused row, naming it and the reason as the
    // server words it.
    const QStringList warnings = binary.run.logTexts(2);
    ASSERT_EQ(warnings.size(), 9) << logOf(binary.run);
    const struct {
        int row;
        const char* says;
    } refusals[] = {
        {1, "invalid input syntax for type integer: \"abc\""},
        {2, "value \"2147483648\" is out of range for type integer"},
        {3, "invalid input syntax for type smallint: \"1.5\""},
        {4, "value \"40000\" is out of range for type smallint"},
        {6, "is out of range for type real"},
        {7, "invalid input syntax for type numeric: \"1.2.3\""},
        {8, "invalid input syntax for type boolean: \"2\""},
        {9, "invalid input syntax for type uuid: \"a0eebc99\""},
        {10, "value too long for type character varying(3)"},
    };
    for (const auto& refusal : refusals) {
        bool seen = false;
        for (const QString& w : warnings)
            seen = seen || (w.startsWith(QString("Warning: row %1 was not written: ").arg(refusal.row)) && w.contains(refusal.says));
        EXPECT_TRUE(seen) << refusal.row << ": " << refusal.says << "\n" << logOf(binary.run);
    }
}

TEST_F(BinaryCopy, ErrorModeZeroEndsTheRunAtABadValue)
{
    const QVector<Row> rows = {{text("1")}, {text("x")}, {text("3")}};
    const Outcome binary = write(1, "i4 int4", {textColumn("i4")}, rows, "errorMode='0'");
    EXPECT_TRUE(binary.run.hasError);
    EXPECT_EQ(binary.run.runStatus, GlobalParameters::Failed);
    EXPECT_EQ(binary.run.logTexts(1),
              QStringList{"Error: input row 1, column 'i4': ERROR:  invalid input syntax for type integer: \"x\""});
    EXPECT_EQ(binary.table, "");
}

TEST_F(BinaryCopy, ATypeWithoutABinaryFormHereIsRefusedBeforeAnythingIsSent)
{
    me().sql("DROP TABLE IF EXISTS dated; CREATE TABLE dated (d date)");
    ActionHarness h;
    auto w = pgwtest::makeWriter(me(), &h.params, "table='dated' operation='1'");
    h.setInput({textColumn("d")}, {{text("2024-05-01")}});
    const RunResult r = h.run(w.get());
    EXPECT_EQ(r.runStatus, GlobalParameters::Failed);
    EXPECT_EQ(r.logTexts(1), QStringList{"Error: Binary COPY cannot send column 'd' of type date: use the CSV COPY "
                                         "(operation 0) for this table."});
    EXPECT_EQ(me().sql("SELECT count(*) FROM dated"), "0");
}

TEST_F(BinaryCopy, BlocksInsideTransactions)
{
    QVector<Row> rows;
    for (int i = 1; i <= 2500; ++i)
        rows.append({integer(uint32_t(i)), text(QString("row %1").arg(i))});
    rows[1700] = {integer(1700), text("a duplicate key")};
    const QVector<Column> input = {integerColumn("id"), textColumn("name")};
    const Outcome binary = write(1, "id int4 UNIQUE, name text", input, rows, "commitInterval='1000'");
    EXPECT_FALSE(binary.run.hasError) << logOf(binary.run);
    EXPECT_EQ(binary.run.rows.size(), 2500);
    EXPECT_EQ(me().sql("SELECT count(*) FROM twin_binary"), "2499");
    EXPECT_EQ(binary.run.logTexts(2).size(), 1) << logOf(binary.run);
    EXPECT_TRUE(binary.run.logTexts(2).value(0).startsWith("Warning: row 1700 was not written: ")) << logOf(binary.run);
}
