// Every type of the column plan, in text and binary format, against what the
// server itself says the values are.
#include "postgres/reader_fixture.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

using namespace harness;

namespace {

const char* const kZone = "America/New_York";

// The server's own text of v, NULL kept.
QString out(const QString& v)
{
    return QStringLiteral("CASE WHEN %1 IS NULL THEN NULL ELSE concat(%1) END").arg(v);
}

struct TypeCase {
    const char* name;
    QString values;   // VALUES rows, the first one typed
    QString expected; // binary format: expression of v giving the same cell
    int binaryMeta;   // meta type of the binary column
    bool numIsFloat = false;
    bool moneyIsFloat = false;
    bool approximate = false; // numbers read from decimal text
};

class ReaderValues : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Local times of timestamptz are the machine's; the session shows
        // the same zone.
        qputenv("TZ", kZone);
        tzset();
    }

    RunResult run(const QString& sql, bool binary, const TypeCase* c = nullptr, bool trim = true, bool stopUR = true)
    {
        auto r = pgtest::makeReader(&h.params, sql, 0, binary);
        r->pqoption = QStringLiteral("-c TimeZone=%1 -c DateStyle=ISO,MDY").arg(kZone);
        r->trim = trim;
        r->stopUR = stopUR;
        if (c) {
            r->numIsFloat = c->numIsFloat;
            r->moneyIsFloat = c->moneyIsFloat;
        }
        return h.run(r.get());
    }

    // Runs "SELECT v, expected AS e" and compares column v with column e row
    // by row.
    void compare(const TypeCase& c, bool binary)
    {
        SCOPED_TRACE(std::string(c.name) + (binary ? " (binary)" : " (text)"));
        // In text format only bool is no text column; its cells are compared
        // with the server's own bool column.
        const bool isBool = QString(c.name) == "bool";
        const QString expected = binary ? c.expected : (isBool ? QStringLiteral("v") : out("v"));
        const QString sql = QStringLiteral("SELECT v, %1 AS e FROM (VALUES %2) s(v)").arg(expected, c.values);
        const RunResult r = run(sql, binary, &c);
        ASSERT_EQ(r.trap, QString()) << r.trap.toStdString();
        ASSERT_FALSE(r.hasError) << pgtest::levelTexts(r).toStdString() << sql.toStdString();
        ASSERT_GT(r.rows.size(), 0);
        const int meta = binary ? c.binaryMeta : (isBool ? 75 : -1);
        EXPECT_EQ(r.metaTypes.value(0), meta);
        for (int i = 0; i < r.rows.size(); ++i) {
            const Value& v = r.rows[i][0];
            const Value& e = r.rows[i][1];
            if (c.approximate && v.kind == Value::Number && e.kind == Value::Number && std::isfinite(e.number)) {
                EXPECT_NEAR(v.number, e.number, std::fabs(e.number) * 1e-15) << "row " << i;
                continue;
            }
            EXPECT_EQ(v, e) << "row " << i << ": " << v.toString().toStdString() << " vs "
                            << e.toString().toStdString();
        }
    }

    ActionHarness h;
};

const QString kTextValues = "('plain'::%1), (NULL), (''), ('trailing   '), ('   leading'), ('tab\t'), "
                            "('Grüße €'), ('emoji 😀'), ('line\nbreak\r')";

std::vector<TypeCase> typeCases()
{
    std::vector<TypeCase> cases = {
        {"bool", "(true), (false), (NULL)", "(v::int)::oid", 75},
        {"bytea", "('\\x00ff'::bytea), (''::bytea), (NULL), ('\\xdeadbeef0102'::bytea)", "upper(encode(v, 'hex'))",
         -1},
        {"char", "('a'::\"char\"), (NULL), ('Z'::\"char\")", out("v"), -1},
        {"name", "('pg_class'::name), (NULL), ('Straße_ñ'::name), (repeat('x', 63)::name)", out("v"), -1},
        {"int8 as text", "(256::int8), ('-9223372036854775808'::int8), (9223372036854775807), (0), (NULL), (-1)",
         "v::text", -1},
        {"int8 as number", "(256::int8), ('-9007199254740993'::int8), (9223372036854775807), (0), (NULL)", "v::float8",
         70, true},
        {"money as text", "('12.34'::money), ('-0.01'::money), ('0'::money), (NULL), ('92233720368547758.07'::money)",
         "((v::numeric) * 100)::int8::text", -1},
        {"money as number (moneyIsFloat)", "('12.34'::money), ('-1000.5'::money), (NULL)",
         "((v::numeric) * 100)::float8", 70, false, true},
        {"money ignores numIsFloat", "('12.34'::money), (NULL)", "((v::numeric) * 100)::int8::text", -1, true},
        {"int2", "(1::int2), ('-32768'::int2), (32767::int2), (NULL)", "v::float8", 70},
        {"int4", "(1::int4), ('-2147483648'::int4), (2147483647::int4), (NULL), (0)", "v::float8", 70},
        {"regproc", "('now'::regproc), (NULL)", "NULL::text", -1},
        {"text", kTextValues.arg("text"), out("v"), -1},
        {"varchar", kTextValues.arg("varchar"), out("v"), -1},
        {"bpchar", "('ab'::char(6)), (NULL), (''::char(3)), ('abcdef'::char(6))", out("v"), -1},
        {"json", "('{\"a\": [1, 2]}'::json), (NULL), ('  \"x\"  '::json)", out("v"), -1},
        {"xml", "('<a>b</a>'::xml), (NULL)", out("v"), -1},
        {"oid", "(0::oid), (4294967295::oid), (NULL), (1259::oid)", "v::text::oid", 75},
        {"xid", "('7'::xid), ('4294967295'::xid), (NULL)", "v::text::oid", 75},
        {"cid", "('3'::cid), (NULL)", "v::text::oid", 75},
        {"float4", "(1.5::float4), (-3.4e38::float4), (1e-45::float4), ('NaN'::float4), ('Infinity'::float4), (NULL)",
         "v::float8", 70},
        {"float8", "(1.5::float8), (-1.7976931348623157e308::float8), (5e-324::float8), ('-Infinity'::float8), "
                   "('NaN'::float8), (0.1), (NULL)",
         "v", 70},
        {"macaddr", "('08:00:2b:01:02:fe'::macaddr), ('80:00:00:00:00:ff'::macaddr), (NULL)", "upper(v::text)", -1},
        {"macaddr8", "('08:00:2b:01:02:03:04:fe'::macaddr8), (NULL)", "upper(v::text)", -1},
        {"inet", "('192.168.0.1/24'::inet), ('10.0.0.255'::inet), ('::1'::inet), ('2001:db8::1/64'::inet), "
                 "('::ffff:1.2.3.4'::inet), ('fe80::1:0:0:0'::inet), ('1:0:0:2:0:0:0:3'::inet), "
                 "('1:2:3:4:5:6:7:8'::inet), ('::'::inet), ('::1.2.3.4'::inet), (NULL)",
         "host(v)", -1},
        {"date", "('2000-01-01'::date), ('1999-12-31'::date), ('2054-10-04'::date), ('1900-02-28'::date), "
                 "('2039-01-19'::date), ('0001-01-01'::date), ('4713-01-01 BC'::date), ('0001-12-31 BC'::date), "
                 "('10000-01-01'::date), ('5874897-12-31'::date), ('infinity'::date), ('-infinity'::date), (NULL)",
         out("v"), -1},
        {"time", "('00:00:00'::time), ('23:59:59.999999'::time), ('12:30:00.5'::time), ('24:00:00'::time), "
                 "('23:59:59.99'::time), ('00:00:00.000001'::time), (NULL)",
         out("v"), -1},
        {"timestamp", "('2000-01-01 00:00:00'::timestamp), ('1999-12-31 23:59:59.5'::timestamp), "
                      "('1969-07-20 20:17:40'::timestamp), ('2040-02-29 12:00:00.999'::timestamp), "
                      "('1900-01-01 00:00:00'::timestamp), ('0044-03-15 12:00:00 BC'::timestamp), "
                      "('12000-06-01 01:02:03'::timestamp), ('infinity'::timestamp), ('-infinity'::timestamp), "
                      "('0044-03-15 12:00:00.25 BC'::timestamp), ('1999-12-31 23:59:59.999999'::timestamp), "
                      "('294276-12-31 23:59:59.999999'::timestamp), ('4713-01-01 00:00:00 BC'::timestamp), (NULL)",
         out("v"), -1},
        {"timestamptz", "('2000-01-01 00:00:00+00'::timestamptz), ('2021-07-04 12:00:00.75-07'::timestamptz), "
                        "('2021-01-04 12:00:00+01'::timestamptz), ('1960-06-01 00:00:00+00'::timestamptz), "
                        "('2050-11-05 06:30:00+00'::timestamptz), ('1800-01-01 00:00:00+00'::timestamptz), "
                        "('infinity'::timestamptz), ('2021-07-04 12:00:00.123456+00'::timestamptz), "
                        "('1969-12-31 23:59:59.99+00'::timestamptz), (NULL)",
         "regexp_replace(v::text, '[+-][0-9:]+( BC)?$', '\\1')", -1},
        {"numeric as text", "(0.0001234::numeric(10,7)), (-12345.678::numeric), (1.5::numeric(4,2)), (0::numeric), "
                            "(0.00::numeric), (10000::numeric), (1e100::numeric), (-0.00000001::numeric), "
                            "(123456789012345678901234567890.123456789012345678901234567890::numeric), "
                            "(1e-300::numeric), ('NaN'::numeric), ('Infinity'::numeric), ('-Infinity'::numeric), "
                            "(99999999.99990000::numeric), (NULL)",
         "v::text", -1},
        {"numeric as number", "(0.0001234::numeric(10,7)), (-12345.678::numeric), (1.5::numeric(4,2)), (0::numeric), "
                              "(10000::numeric), (1e100::numeric), (-0.00000001::numeric), "
                              "(123456789012345678901234567890.123456789012345678901234567890::numeric), "
                              "(1e-300::numeric), (0.1::numeric), (NULL)",
         "v::float8", 70, true, false, true},
    };
    return cases;
}

} // namespace

TEST_F(ReaderValues, BinaryFormatMatchesTheServer)
{
    REQUIRE_PG_SERVER();
    for (const TypeCase& c : typeCases())
        compare(c, true);
}

TEST_F(ReaderValues, TextFormatMatchesTheServer)
{
    REQUIRE_PG_SERVER();
    for (const TypeCase& c : typeCases())
        compare(c, false);
}

TEST_F(ReaderValues, SpotValues)
{
    REQUIRE_PG_SERVER();
    const struct {
        const char* sql;
        bool binary;
        Value expected;
    } cases[] = {
        {"SELECT 256::int8", true, text("256")},
        {"SELECT '\\x00ff'::bytea", true, text("00FF")},
        {"SELECT '08:00:2b:01:02:fe'::macaddr", true, text("08:00:2B:01:02:FE")},
        {"SELECT '192.168.0.1/24'::inet", true, text("192.168.0.1")},
        {"SELECT '2001:db8::1/64'::inet", true, text("2001:db8::1")},
        {"SELECT '1999-12-31'::date", true, text("1999-12-31")},
        {"SELECT '2054-10-04'::date", true, text("2054-10-04")},
        {"SELECT '0044-03-15 BC'::date", true, text("0044-03-15 BC")},
        {"SELECT 'infinity'::date", true, text("infinity")},
        {"SELECT '23:59:59.999999'::time", true, text("23:59:59.999999")},
        {"SELECT '12:30:00+00'::timetz", true, text("12:30:00-0000")},
        {"SELECT '12:30:00+02'::timetz", true, text("12:30:00+0200")},
        {"SELECT '06:15:29.6-05:30'::timetz", true, text("06:15:29.6-0530")},
        {"SELECT '23:59:59.99+00'::timetz", true, text("23:59:59.99-0000")},
        {"SELECT '1999-12-31 23:59:59.5'::timestamp", true, text("1999-12-31 23:59:59.5")},
        {"SELECT '2021-07-04 16:00:00.5+00'::timestamptz", true, text("2021-07-04 12:00:00.5")},
        {"SELECT '2021-07-04 16:00:00+00'::timestamptz", true, text("2021-07-04 12:00:00")},
        {"SELECT 0.0001234::numeric(10,7)", true, text("0.0001234")},
        {"SELECT -12345.678::numeric(10,3)", true, text("-12345.678")},
        {"SELECT 1.5::numeric(4,2)", true, text("1.50")},
        {"SELECT 'NaN'::numeric", true, text("NaN")},
        {"SELECT '-Infinity'::numeric", true, text("-Infinity")},
        {"SELECT 'now'::regproc", true, null()},
        {"SELECT 7::int4", false, text("7")},
        {"SELECT true", false, integer(1)},
        {"SELECT 'f'::bool", false, integer(0)},
        {"SELECT 'trailing   '::text", true, text("trailing")},
        {"SELECT '  both \t'::varchar", false, text("both")},
        {"SELECT '   '::text", true, text("")},
        {"SELECT ''::text", false, text("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const RunResult r = run(c.sql, c.binary);
        ASSERT_EQ(r.rows.size(), 1) << pgtest::levelTexts(r).toStdString();
        EXPECT_EQ(r.rows[0][0], c.expected);
    }
}

TEST_F(ReaderValues, TrimKeepsOrDropsBlanks)
{
    REQUIRE_PG_SERVER();
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        const QString sql = "SELECT '  a b  '::text AS t, 'ab'::char(5) AS c, E'x\\r\\n'::text AS crlf";
        const RunResult kept = run(sql, binary, nullptr, false);
        ASSERT_EQ(kept.rows.size(), 1);
        EXPECT_EQ(kept.rows[0][0], text("  a b  "));
        EXPECT_EQ(kept.rows[0][1], text("ab   "));
        EXPECT_EQ(kept.rows[0][2], text("x\r\n"));
        const RunResult trimmed = run(sql, binary, nullptr, true);
        ASSERT_EQ(trimmed.rows.size(), 1);
        EXPECT_EQ(trimmed.rows[0][0], text("a b"));
        EXPECT_EQ(trimmed.rows[0][1], text("ab"));
        EXPECT_EQ(trimmed.rows[0][2], text("x\r\n"));
    }
}

TEST_F(ReaderValues, NumericAndInt8AsNumbers)
{
    REQUIRE_PG_SERVER();
    TypeCase c{"numbers", "", "", 70, true};
    const RunResult r = run("SELECT 256::int8, 'NaN'::numeric, 'Infinity'::numeric, '-Infinity'::numeric, "
                            "1.25::numeric, '12.34'::money",
                            true, &c);
    ASSERT_EQ(r.rows.size(), 1) << pgtest::levelTexts(r).toStdString();
    EXPECT_EQ(r.rows[0][0], number(256));
    EXPECT_TRUE(std::isnan(r.rows[0][1].number));
    EXPECT_EQ(r.rows[0][2], number(INFINITY));
    EXPECT_EQ(r.rows[0][3], number(-INFINITY));
    EXPECT_EQ(r.rows[0][4], number(1.25));
    // money follows moneyIsFloat only.
    EXPECT_EQ(r.rows[0][5], text("1234"));
    EXPECT_EQ(r.metaTypes, QVector<int>({70, 70, 70, 70, 70, -1}));
}

TEST_F(ReaderValues, UnrecognisedBinaryTypes)
{
    REQUIRE_PG_SERVER();
    const QString sql = "SELECT 1::int4 AS a, '1 2'::int2vector AS b, '(0,1)'::tid AS c, '1 2'::oidvector AS d, "
                        "'10.0.0.0/8'::cidr AS e";
    const RunResult stopped = run(sql, true, nullptr, true, true);
    EXPECT_TRUE(stopped.rows.isEmpty());
    EXPECT_TRUE(stopped.hasError);
    EXPECT_EQ(stopped.runStatus, GlobalParameters::Failed);
    EXPECT_EQ(stopped.logTexts(1), QStringList("Unrecognized database type 22 on column 1"));

    const RunResult warned = run(sql, true, nullptr, true, false);
    ASSERT_EQ(warned.rows.size(), 1) << pgtest::levelTexts(warned).toStdString();
    EXPECT_FALSE(warned.hasError);
    EXPECT_TRUE(warned.hasWarning);
    EXPECT_EQ(warned.logTexts(2), QStringList({"Unrecognized database type 22 on column 1",
                                                "Unrecognized database type 27 on column 2",
                                                "Unrecognized database type 30 on column 3",
                                                "Unrecognized database type 650 on column 4"}));
    EXPECT_EQ(warned.rows[0], Row({number(1), null(), null(), null(), null()}));

    // Text format knows them all.
    const RunResult inText = run(sql, false);
    ASSERT_EQ(inText.rows.size(), 1);
    EXPECT_EQ(inText.rows[0], Row({text("1"), text("1 2"), text("(0,1)"), text("1 2"), text("10.0.0.0/8")}));
}

TEST_F(ReaderValues, UuidInBinaryResultsIsHex)
{
    REQUIRE_PG_SERVER();
    const RunResult r = run("SELECT '00000000-0000-0000-0000-0000000000ff'::uuid", true);
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0][0], text("000000000000000000000000000000FF"));
}

// Types without a decoder of their binary form: binary results give the same
// cells as text results, the text the server's output function writes.
TEST_F(ReaderValues, OtherTypesInBinaryResultsAreTheServersText)
{
    REQUIRE_PG_SERVER();
    const struct {
        const char* name;
        const char* values; // VALUES rows, the first one typed
    } cases[] = {
        {"interval", R"((interval '34 years'), (interval '-1 day -02:03:04.5'), (interval '178000000 years'),
            (interval '-178000000 years'), (interval '1 mon 2 days 00:00:00.000001'), (interval '0'),
            (interval '2147483647 days 2147483647 months'), (NULL))"},
        {"jsonb", R"(('{"b": [1, 2.50, null], "a": "x"}'::jsonb), ('"  padded  "'::jsonb), ('[]'::jsonb),
            ('1e400'::jsonb), (NULL))"},
        {"bit", R"((B'10110'::bit(5)), (B'00000'::bit(5)), (NULL))"},
        {"varbit", R"((B''::varbit), (B'1'::varbit), (repeat('10', 600)::varbit), (NULL))"},
        {"int4 array", R"(('{1,NULL,-3}'::int4[]), ('{}'::int4[]), ('{{1,2},{3,4}}'::int4[]),
            ('[0:1]={7,8}'::int4[]), ('{NULL}'::int4[]), ('{{{1},{2}},{{3},{4}}}'::int4[]), (NULL))"},
        {"text array", R"(('{"a b","",NULL,"NULL","q\"uote","back\\slash","{}"}'::text[]), ('{{a},{b}}'::text[]),
            ('{}'::text[]), (NULL))"},
        {"float8 array", R"(('{1.5,-0,NaN,Infinity,-Infinity,1e-320,0.1,1.7976931348623157e308}'::float8[]), (NULL))"},
        {"timestamp array", R"((ARRAY['2000-01-01 00:00:00.5'::timestamp, 'infinity', NULL]), (NULL))"},
        {"numeric array", R"(('{1.50,NaN,-0.001}'::numeric[]), (NULL))"},
        {"interval array", R"((ARRAY[interval '1 day', NULL, interval '-34 years']), (NULL))"},
        {"point", R"(('(1,2)'::point), ('(-1.5e300,1e-300)'::point), ('(NaN,Infinity)'::point), (NULL))"},
        {"lseg", R"(('[(1,2),(3,4.5)]'::lseg), (NULL))"},
        {"path", R"(('((0,0),(1,1),(2,0))'::path), ('[(0,0),(1,1)]'::path), (NULL))"},
        {"box", R"(('(3,4),(1,2)'::box), (NULL))"},
        {"polygon", R"(('((0,0),(1,1),(1,0))'::polygon), (NULL))"},
        {"line", R"(('{1,-1,0.5}'::line), (NULL))"},
        {"circle", R"(('<(1,2),3.25>'::circle), (NULL))"},
        {"tsvector", R"(('a fat cat:3A sat on a mat'::tsvector), ($$'it''s' x:1,2,3$$::tsvector), (''::tsvector),
            (NULL))"},
        {"tsquery", R"(('fat & (rat | !cat)'::tsquery), (NULL))"},
        {"range", R"(('[1,10)'::int4range), ('empty'::int4range), ('(,5]'::int4range), (NULL))"},
        {"composite", R"((ROW(1, 'a b', NULL::text)), (ROW(NULL::int, NULL::text, NULL::text)), (NULL))"},
        {"regclass", R"(('pg_class'::regclass), (NULL))"},
        {"pg_lsn", R"(('16/B374D848'::pg_lsn), (NULL))"},
        {"varchar array", R"(('{"  x  ",b}'::varchar[]), (NULL))"},
        {"bool array", R"(('{t,f,NULL}'::bool[]), (NULL))"},
        {"bytea array", R"((ARRAY['\x00ff'::bytea]), (NULL))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString sql = QStringLiteral("SELECT v FROM (VALUES %1) s(v)").arg(QString::fromUtf8(c.values));
        const RunResult inText = run(sql, false);
        const RunResult inBinary = run(sql, true);
        ASSERT_FALSE(inText.hasError) << pgtest::levelTexts(inText).toStdString() << sql.toStdString();
        ASSERT_FALSE(inBinary.hasError) << pgtest::levelTexts(inBinary).toStdString() << sql.toStdString();
        EXPECT_FALSE(inBinary.hasWarning) << pgtest::levelTexts(inBinary).toStdString();
        EXPECT_EQ(inBinary.metaTypes, QVector<int>({-1}));
        ASSERT_EQ(inBinary.rows.size(), inText.rows.size());
        for (int i = 0; i < inText.rows.size(); ++i)
            EXPECT_EQ(inBinary.rows[i], inText.rows[i]) << "row " << i << ": "
                                                        << inBinary.rows[i][0].toString().toStdString() << " vs "
                                                        << inText.rows[i][0].toString().toStdString();
    }
}

// The columns asked for in text leave the others, the names and the order of
// the rows as they are, in both static operations.
TEST_F(ReaderValues, TextColumnsKeepNamesOrderAndTheOtherColumns)
{
    REQUIRE_PG_SERVER();
    const QString sql = R"(SELECT i AS "a""b", i * interval '1 second' AS x, i AS x, ARRAY[i, NULL] AS "?column?"
        FROM generate_series(1, 2500) i ORDER BY i DESC -- newest first
        ; -- and a comment after the statement)";
    for (int operation : {0, 1}) {
        SCOPED_TRACE(operation);
        auto r = pgtest::makeReader(&h.params, sql, operation, true);
        const RunResult got = h.run(r.get());
        ASSERT_FALSE(got.hasError) << pgtest::levelTexts(got).toStdString();
        EXPECT_EQ(got.columnNames, QStringList({"a\"b", "x", "x", "?column?"}));
        EXPECT_EQ(got.metaTypes, QVector<int>({70, -1, 70, -1}));
        ASSERT_EQ(got.rows.size(), 2500);
        EXPECT_EQ(got.rows[0], Row({number(2500), text("00:41:40"), number(2500), text("{2500,NULL}")}));
        EXPECT_EQ(got.rows[2499], Row({number(1), text("00:00:01"), number(1), text("{1,NULL}")}));
    }
}

// The server's text of such a column is asked for by schema-qualified
// names: functions of the same names on the search path (anyone may make
// them in a schema of their own) do not stand in for the value.
TEST_F(ReaderValues, FunctionsOfTheSameNameDoNotChangeTheServersText)
{
    REQUIRE_PG_SERVER();
    const pgtest::Server& s = pgtest::server();
    s.psql("DROP SCHEMA IF EXISTS dravik_shadow CASCADE; CREATE SCHEMA dravik_shadow;"
           "CREATE FUNCTION dravik_shadow.concat(interval) RETURNS text LANGUAGE sql AS $$SELECT 'not the value'$$;"
           "CREATE FUNCTION dravik_shadow.num_nulls(interval) RETURNS int LANGUAGE sql AS $$SELECT 1$$;");
    for (int operation : {0, 1}) {
        SCOPED_TRACE(operation);
        auto r = pgtest::makeReader(&h.params, "SELECT interval '1 day' AS i", operation, true);
        r->pqoption = QStringLiteral("-c search_path=dravik_shadow,public");
        const RunResult got = h.run(r.get());
        ASSERT_FALSE(got.hasError) << pgtest::levelTexts(got).toStdString();
        ASSERT_EQ(got.rows.size(), 1);
        EXPECT_EQ(got.rows[0], Row({text("1 day")}));
    }
    s.psql("DROP SCHEMA dravik_shadow CASCADE");
}

// A statement that cannot be wrapped keeps such a column in its binary
// form, which the reader does not decode: the unrecognised-type rule, never
// a value changed.
TEST_F(ReaderValues, AStatementThatCannotAskForTextReportsTheType)
{
    REQUIRE_PG_SERVER();
    pgtest::server().psql("DROP TABLE IF EXISTS reader_values_log; CREATE TABLE reader_values_log (i int4)");
    const QString sql = "WITH d AS (INSERT INTO reader_values_log VALUES (1) RETURNING i) "
                        "SELECT i, interval '1 day' AS span FROM d";
    const RunResult stopped = run(sql, true, nullptr, true, true);
    EXPECT_TRUE(stopped.rows.isEmpty());
    EXPECT_EQ(stopped.runStatus, GlobalParameters::Failed);
    EXPECT_EQ(stopped.logTexts(1), QStringList("Unrecognized database type 1186 on column 1"));
    const RunResult warned = run(sql, true, nullptr, true, false);
    ASSERT_EQ(warned.rows.size(), 1) << pgtest::levelTexts(warned).toStdString();
    EXPECT_EQ(warned.rows[0], Row({number(1), null()}));
    const RunResult inText = run(sql, false);
    ASSERT_EQ(inText.rows.size(), 1);
    EXPECT_EQ(inText.rows[0], Row({text("1"), text("1 day")}));
    // Each run ran the statement once.
    EXPECT_EQ(pgtest::server().psql("SELECT count(*) FROM reader_values_log"), "3");
    pgtest::server().psql("DROP TABLE reader_values_log");
}

// Binary results of a query are read through a binary COPY of it; a column
// the reader cannot decode keeps a statement on binary results. Both give
// the same cells, in both static operations.
TEST_F(ReaderValues, RowsThroughCopyAreTheRowsOfBinaryResults)
{
    REQUIRE_PG_SERVER();
    for (const TypeCase& c : typeCases()) {
        SCOPED_TRACE(c.name);
        const QString sql = QStringLiteral("SELECT v, %1 AS e FROM (VALUES %2) s(v)").arg(c.expected, c.values);
        const QString onResults = QStringLiteral("SELECT v, %1 AS e, '1 2'::int2vector AS u FROM (VALUES %2) s(v)")
                                      .arg(c.expected, c.values);
        const RunResult copied = run(sql, true, &c);
        const RunResult results = run(onResults, true, &c, true, false);
        ASSERT_FALSE(copied.hasError) << pgtest::levelTexts(copied).toStdString();
        ASSERT_EQ(results.logTexts(2), QStringList("Unrecognized database type 22 on column 2"));
        ASSERT_EQ(copied.rows.size(), results.rows.size());
        EXPECT_EQ(copied.metaTypes, results.metaTypes.mid(0, 2));
        for (int i = 0; i < copied.rows.size(); ++i) {
            EXPECT_EQ(copied.rows[i], results.rows[i].mid(0, 2)) << "row " << i;
            EXPECT_EQ(results.rows[i][2], null());
        }
        auto streamed = pgtest::makeReader(&h.params, sql, 1, true);
        streamed->pqoption = QStringLiteral("-c TimeZone=%1 -c DateStyle=ISO,MDY").arg(kZone);
        streamed->numIsFloat = c.numIsFloat;
        streamed->moneyIsFloat = c.moneyIsFloat;
        EXPECT_TRUE(h.run(streamed.get()).rows == copied.rows);
    }
    // A statement that is no query keeps binary results.
    const RunResult shown = run("SHOW TimeZone", true);
    ASSERT_EQ(shown.rows.size(), 1) << pgtest::levelTexts(shown).toStdString();
    EXPECT_EQ(shown.rows[0][0], text(kZone));
}
