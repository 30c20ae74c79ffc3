// Values written by COPY, prepared and text operations, compared with what
// the server then holds.
#include "postgres/test_postgres_writer_server.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

using namespace harness;

namespace {

// The role is looked up at the first call, not during static initialization. The writers and the
// checking queries both use it.
const pgwtest::Role& me() { return pgwtest::role("pgw_values"); }

// The order is that of the braces in the Row lists and of the columns of table v. The integers are
// unsigned and go up to 4294967294, beyond int, which is why u is a bigint.
const QVector<Column> kColumns = {integerColumn("id"), textColumn("s"), numberColumn("x"), numberColumn("y"),
                                  integerColumn("u")};

// Texts that some form could take for syntax: separators, quotes, line ends, backslashes, the word
// NULL, and \N and \. from COPY. There are 16, so rows 16 to 23 repeat the first eight.
QString tricky(int i)
{
    static const QStringList texts = {
        "O'Hara",
        "a,b;c",
        "say \"hi\"",
        "two\nlines\r\nand\rmore",
        "tab\there",
        "back\\slash \\' \\\\ end\\",
        QString::fromUtf8("non-BMP \xf0\x9f\x98\x80 \xf0\x90\x8d\x88 and \xc3\xa9\xe2\x82\xac"),
        "",
        "'",
        "''",
        "\\",
        "E'x' || chr(65)",
        "x'); DROP TABLE v; --",
        "NULL",
        "\\N",
        "a\\.b\n\\.\n",
    };
    return texts[i % texts.size()];
}

// Twelve values at the edges of double: the smallest subnormal, one near the largest, a negative
// zero, and numbers where too few digits would read back as a neighbour. 2^53 + 1 is already
// 9007199254740992 once compiled.
double limit(int i)
{
    static const double values[] = {
        0.1,
        1.0 / 3,
        9007199254740993.0, // 2^53 + 1: not a double, rounds
        123456789012345678.0,
        1e-300,
        4.9406564584124654e-324,
        2.2250738585072014e-308,
        1.797693134862315e308, // largest "%.16g" text the server still reads as a double
        -0.0,
        -1e15,
        1e16,
        999999999999999.9,
    };
    return values[i % (sizeof values / sizeof values[0])];
}

// What a double reads back as after "%.16g".
QByteArray utf8Hex(const QString& s) { return s.toUtf8().toHex(); }

// Runs a writer against a real table and reads the result back with separate SQL, so an error in
// rendering cannot hide itself. Each test starts with a new table v, while h is kept across the
// runs within a test; tests that loop over operations therefore empty the table themselves.
class WriterValuesSent : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PG_SERVER();
        // Nothing removes the table after a test, so the one left by the test before is dropped
        // here. x and y differ in type because the same number text has to work for float8 and for
        // numeric.
        me().sql("DROP TABLE IF EXISTS v; CREATE TABLE v (id int PRIMARY KEY, s text, x float8, y numeric, u bigint)");
    }

    // Builds a new writer for each run, with id as the only key. The input has to be set before
    // h.run.
    RunResult run(const QString& attributes, const QVector<Row>& input, const QVector<Column>& columns = kColumns)
    {
        auto w = pgwtest::makeWriter(me(), &h.params, "table='v' " + attributes, {"id"});
        h.setInput(columns, input);
        return h.run(w.get());
    }

    // id -> (text as UTF-8 hex or "null", x as text, y as text, u)
    QHash<int, QStringList> held()
    {
        // Text is read as hex so that newlines and bars in it cannot break the splitting into
        // lines and fields. It also keeps null apart from data: hex digits never spell "null", and
        // the text NULL arrives as 4e554c4c.
        QHash<int, QStringList> map;
        const QString out = me().sql("SELECT id, coalesce(encode(convert_to(s, 'UTF8'), 'hex'), 'null'), "
                                     "coalesce(x::text, 'null'), coalesce(y::text, 'null'), coalesce(u::text, 'null') "
                                     "FROM v ORDER BY id");
        for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
            QStringList parts = line.split('|');
            // takeFirst removes the id from parts before the map copies it, so the indexes
            // afterwards are 0 for s, 1 for x, 2 for y and 3 for u.
            map.insert(parts.takeFirst().toInt(), parts);
        }
        return map;
    }

    ActionHarness h;
};

} // namespace

TEST_F(WriterValuesSent, TextsAndNumbersRoundTrip)
{
    QVector<Row> input;
    for (int i = 0; i < 24; ++i) {
        // y takes the value five places further on, so a row holds two different numbers and a
        // swap of x and y would show. u is 0 for each third row and otherwise close to 2^32: row 1
        // has 4294967293.
        Row row = {integer(uint32_t(i)), text(tricky(i)), number(limit(i)), number(limit(i + 5)),
                   integer(i % 3 ? uint32_t(4294967294u - i) : 0u)};
        if (i == 17)
            row[1] = null();
        if (i == 18)
            row[2] = null(), row[3] = null(), row[4] = null();
        input.append(row);
    }
    struct Case {
        int operation;
        int block;
        bool binaryX; // float8 numbers go as binary parameters
    };
    // Covers COPY, prepared and text inserts, and both upserts. Blocks of 5 and 7 do not divide 24
    // rows and leave a last block of 4 and of 3; a block of 1 sends each row alone.
    for (const Case& c : {Case{0, 5, false}, Case{2, 1, true}, Case{2, 7, true}, Case{3, 4, false}, Case{7, 3, false},
                          Case{6, 1, true}}) {
        SCOPED_TRACE(QString("operation %1 block %2").arg(c.operation).arg(c.block).toStdString());
        me().sql("TRUNCATE v");
        // The ids match the input, so each row takes the conflict path. Any 'old' or 0 left behind
        // would show as a wrong value.
        if (c.operation >= 6) // upserts replace rows that are there
            me().sql("INSERT INTO v SELECT g, 'old', 0, 0, 0 FROM generate_series(0, 23) g");
        RunResult r = run(QString("operation='%1' rowSetBufferSize='%2'").arg(c.operation).arg(c.block), input);
        ASSERT_FALSE(r.hasError) << r.logTexts(1).join("|").toStdString();
        EXPECT_EQ(pgwtest::statuses(r).count("OK"), input.size());
        const QHash<int, QStringList> table = held();
        ASSERT_EQ(table.size(), input.size());
        for (const Row& row : input) {
            const int id = int(row[0].integer);
            SCOPED_TRACE(id);
            const QStringList& got = table.value(id);
            EXPECT_EQ(got.value(0), row[1].kind == Value::Null ? QString("null") : QString(utf8Hex(row[1].text)));
            // Row 18 has nulls in all three numeric columns. Its text has been compared above, and
            // the number checks below do not apply to it.
            if (row[2].kind == Value::Null) {
                EXPECT_EQ(got.value(1), "null");
                EXPECT_EQ(got.value(2), "null");
                EXPECT_EQ(got.value(3), "null");
                continue;
            }
            // Read as the server wrote it, whatever the locale of the test.
            const double x = got.value(1).toDouble();
            // As text too, the shortest text that reads back to the same double.
            double expected = row[2].number;
            // In SQL text -0 is minus applied to 0: the sign of a zero is lost.
            if ((c.operation == 3 || c.operation == 7) && expected == 0)
                expected = 0.0;
            // Compared by bytes because -0.0 == 0.0 would hide a lost sign. numeric has no
            // negative zero, so y is compared by value.
            EXPECT_EQ(std::memcmp(&x, &expected, 8), 0) << got.value(1).toStdString() << " for " << row[2].number;
            // numeric gets that text in every form: it holds the same double.
            EXPECT_EQ(got.value(2).toDouble(), row[3].number) << got.value(2).toStdString();
            EXPECT_EQ(got.value(3), QString::number(row[4].integer));
        }
    }
}

TEST_F(WriterValuesSent, NanAndInfinities)
{
    const double inf = std::numeric_limits<double>::infinity();
    const QVector<Row> input = {
        {integer(1), text("nan"), number(std::nan("")), number(std::nan("")), integer(1)},
        {integer(2), text("inf"), number(inf), number(inf), integer(2)},
        {integer(3), text("-inf"), number(-inf), number(-inf), integer(3)},
    };
    // One operation of each way of sending, plus an update and an upsert. Three rows in blocks of
    // 2 give a full block and a short one.
    for (int operation : {0, 2, 3, 5, 7}) {
        SCOPED_TRACE(operation);
        me().sql("TRUNCATE v");
        // An update changes only rows that exist, so they are put there first; the other
        // operations start from the empty table.
        if (operation == 5)
            me().sql("INSERT INTO v VALUES (1, 'o', 0, 0, 0), (2, 'o', 0, 0, 0), (3, 'o', 0, 0, 0)");
        RunResult r = run(QString("operation='%1' rowSetBufferSize='2'").arg(operation), input);
        ASSERT_FALSE(r.hasError) << r.logTexts(1).join("|").toStdString();
        EXPECT_EQ(pgwtest::statuses(r), (QStringList{"OK", "OK", "OK"}));
        // The infinities go into a numeric column too, so this needs a server whose numeric type
        // can hold them.
        EXPECT_EQ(me().sql("SELECT string_agg(x::text || '/' || y::text, ' ' ORDER BY id) FROM v"),
                  "NaN/NaN Infinity/Infinity -Infinity/-Infinity");
    }
}

TEST_F(WriterValuesSent, NulCharacterFailsItsRowNamingTheColumn)
{
    QString withNul = "ab";
    withNul.insert(1, QChar(0));
    const QVector<Row> input = {
        {integer(1), text("one"), number(1), number(1), integer(1)},
        {integer(2), text(withNul), number(2), number(2), integer(2)},
        {integer(3), text("three"), number(3), number(3), integer(3)},
    };
    for (int operation : {0, 2, 3}) {
        for (int block : {1, 3}) {
            SCOPED_TRACE(QString("operation %1 block %2").arg(operation).arg(block).toStdString());
            me().sql("TRUNCATE v");
            RunResult r = run(QString("operation='%1' rowSetBufferSize='%2'").arg(operation).arg(block), input);
            EXPECT_FALSE(r.hasError);
            EXPECT_TRUE(r.hasWarning);
            EXPECT_EQ(pgwtest::statuses(r), (QStringList{"OK", "ERROR", "OK"}));
            ASSERT_EQ(r.logTexts(2).size(), 1);
            EXPECT_TRUE(r.logTexts(2)[0].contains("input row 2: the text of column 's' holds a NUL character"))
                << r.logTexts(2)[0].toStdString();
            EXPECT_EQ(me().sql("SELECT string_agg(s, ',' ORDER BY id) FROM v"), "one,three");

            me().sql("TRUNCATE v");
            r = run(QString("operation='%1' rowSetBufferSize='%2' errorMode='0'").arg(operation).arg(block), input);
            EXPECT_TRUE(r.hasError);
            ASSERT_EQ(r.logTexts(1).size(), 1);
            EXPECT_TRUE(r.logTexts(1)[0].contains("column 's' holds a NUL character"));
            // The row and what was held with it are passed on as "ERROR"; the
            // table holds exactly the rows passed on as "OK" (a COPY block is
            // stored only once the next block was read).
            const bool firstStored = block == 1 && operation != 0;
            EXPECT_EQ(pgwtest::statuses(r), (QStringList{firstStored ? "OK" : "ERROR", "ERROR"}));
            EXPECT_EQ(me().sql("SELECT coalesce(string_agg(s, ',' ORDER BY id), '') FROM v"), firstStored ? "one" : "");
        }
    }
}

TEST_F(WriterValuesSent, TextStaysSafeWithoutStandardConformingStrings)
{
    // A setting stored with the role applies to sessions that start afterwards, so it must be made
    // before the writers connect.
    me().sql(QString("ALTER ROLE %1 SET standard_conforming_strings = off").arg(me().name));
    // In row 2, doubling only the apostrophe would give \'' in the literal. With the setting off,
    // \' is an escaped apostrophe and the next one closes the string, so the rest of the text
    // would run as SQL. Row 3 would escape its own closing quote.
    const QVector<Row> input = {
        {integer(1), text("back\\slash \\' end\\"), number(1), number(1), integer(1)},
        {integer(2), text("x\\'); DROP TABLE v; --"), number(2), number(2), integer(2)},
        {integer(3), text("\\"), number(3), number(3), integer(3)},
        {integer(4), text("plain 'quoted'"), number(4), number(4), integer(4)},
    };
    // Only the operations that put values into the statement text; parameters and COPY data are
    // not read as string literals.
    for (int operation : {3, 5, 7, 9}) {
        SCOPED_TRACE(operation);
        me().sql("TRUNCATE v");
        if (operation == 5 || operation == 9)
            me().sql("INSERT INTO v SELECT g, 'old', 0, 0, 0 FROM generate_series(1, 4) g");
        RunResult r = run(QString("operation='%1' rowSetBufferSize='2'").arg(operation), input);
        EXPECT_FALSE(r.hasError) << r.logTexts(1).join("|").toStdString();
        EXPECT_EQ(pgwtest::statuses(r), (QStringList{"OK", "OK", "OK", "OK"}));
        // The delete finds its rows by id and does not send s, so an empty table is all there is
        // to check.
        if (operation == 9) {
            EXPECT_EQ(me().sql("SELECT count(*) FROM v"), "0");
            continue;
        }
        const QHash<int, QStringList> table = held();
        ASSERT_EQ(table.size(), 4);
        for (const Row& row : input)
            EXPECT_EQ(table.value(int(row[0].integer)).value(0), QString(utf8Hex(row[1].text)));
    }
    // The setting belongs to the role and not to the table, so recreating v does not undo it;
    // later sessions of this role would start with it.
    me().sql(QString("ALTER ROLE %1 RESET standard_conforming_strings").arg(me().name));
}

TEST_F(WriterValuesSent, EmptyTextIsNotNull)
{
    // Row 1 has an empty text and row 2 a null. COPY tells them apart by the quotes, parameters by
    // an empty string against a null pointer, and SQL text by '' against null.
    const QVector<Row> input = {{integer(1), text(""), null(), null(), null()},
                                {integer(2), null(), null(), null(), null()}};
    for (int operation : {0, 2, 3}) {
        SCOPED_TRACE(operation);
        me().sql("TRUNCATE v");
        RunResult r = run(QString("operation='%1'").arg(operation), input);
        EXPECT_FALSE(r.hasError);
        // Joining '[' to null gives null, which coalesce turns into the word, while the empty text
        // becomes "[]". Without the brackets the empty text would be invisible in the result.
        EXPECT_EQ(me().sql("SELECT string_agg(coalesce('[' || s || ']', 'null'), ' ' ORDER BY id) FROM v"), "[] null");
        EXPECT_EQ(me().sql("SELECT count(*) FROM v WHERE x IS NULL AND y IS NULL AND u IS NULL"), "2");
    }
}
