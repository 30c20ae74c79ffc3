// The reader's column kinds through the OCI stand-in: each declared type with
// the mapping settings, dates, RAW, trimming, NULLs and non-BMP text.
#include "oracle/oci_test_db.h"

#include "support/qt_printers.h"

using namespace harness;

namespace {

// Checks how the reader turns declared column types into row values and meta types under its
// mapping settings. One table with a filled row and an all-NULL row is read once per Settings
// entry; two further tests use small tables of their own for text and dates. The database serves
// all runs of a test, while harness and reader are made anew for each setting, so no setting
// carries over from one run to the next.
const char kSchema[] =
    "CREATE TABLE kinds (n NUMBER(10,2), i NUMBER(10), bd BINARY_DOUBLE, bf BINARY_FLOAT, v VARCHAR2(20),"
    " d DATE, ts TIMESTAMP, r RAW(4), c CLOB, ch CHAR(5), dp DOUBLE PRECISION);\n"
    "INSERT INTO kinds VALUES (12.5, 42, 2.25, 1.5, ' padded ', '2023-12-31 23:59:59',"
    " '2023-12-31 23:59:59.123456', X'0AFF', 'long text', 'ab', 0.5);\n"
    "INSERT INTO kinds VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);\n";

// CHAR values come back blank-padded; DOUBLE PRECISION is Oracle's FLOAT, a NUMBER.
const char kSelect[] = "SELECT N, I, BD, BF, V, D, TS, R, C, CH, DP FROM kinds ORDER BY n NULLS LAST";

struct Settings {
    const char* name;
    bool newMode;
    bool numIsFloat;
    int dateFormat;
    bool trim;
    // One entry per column of kSelect, in its order, as in first: -1 where the value arrives as
    // text, 70 where it arrives as a number.
    QVector<int> metas;
    Row first;
};

} // namespace

TEST(ReaderValues, ColumnKindsBySettings)
{
    ocitest::Database db(kSchema);
    const QString dateTime = "20231231 23:59:59";
    // newMode gives BINARY_DOUBLE and BINARY_FLOAT as numbers and leaves NUMBER and DOUBLE
    // PRECISION as text unless numIsFloat is set; the old mapping does the reverse, even with
    // numIsFloat false. As text, 0.5 reads ".5" with no leading zero. dateFormat 1 shortens the
    // DATE only; the TIMESTAMP keeps its time and loses its fraction in all four cases.
    const Settings cases[] = {
        {"new mapping", true, false, 0, true, {-1, -1, 70, 70, -1, -1, -1, -1, -1, -1, -1},
         {text("12.5"), text("42"), number(2.25), number(1.5), text("padded"), text(dateTime), text(dateTime),
          text("0AFF"), text("long text"), text("ab"), text(".5")}},
        {"NUMBER as numbers", true, true, 0, true, {70, 70, 70, 70, -1, -1, -1, -1, -1, -1, 70},
         {number(12.5), number(42), number(2.25), number(1.5), text("padded"), text(dateTime), text(dateTime),
          text("0AFF"), text("long text"), text("ab"), number(0.5)}},
        {"date only, untrimmed", true, false, 1, false, {-1, -1, 70, 70, -1, -1, -1, -1, -1, -1, -1},
         {text("12.5"), text("42"), number(2.25), number(1.5), text(" padded "), text("20231231"), text(dateTime),
          text("0AFF"), text("long text"), text("ab   "), text(".5")}},
        {"old mapping", false, false, 0, true, {70, 70, -1, -1, -1, -1, -1, -1, -1, -1, 70},
         {number(12.5), number(42), text("2.25"), text("1.5"), text("padded"), text(dateTime), text(dateTime),
          text("0AFF"), text("long text"), text("ab"), number(0.5)}},
    };
    for (const Settings& s : cases) {
        SCOPED_TRACE(s.name);
        ActionHarness h;
        auto r = ocitest::reader(&h.params, db, kSelect);
        r->newMode = s.newMode;
        r->numIsFloat = s.numIsFloat;
        r->dateFormat = s.dateFormat;
        r->trim = s.trim;
        const RunResult result = h.run(r.get());
        ASSERT_EQ(result.trap, QString());
        EXPECT_FALSE(result.hasError) << ocitest::levelTexts(result).toStdString();
        EXPECT_EQ(result.columnNames,
                  QStringList({"N", "I", "BD", "BF", "V", "D", "TS", "R", "C", "CH", "DP"}));
        EXPECT_EQ(result.metaTypes, s.metas);
        // NULLS LAST in kSelect puts the filled row at index 0 and the NULL row at 1.
        ASSERT_EQ(result.rows.size(), 2);
        EXPECT_EQ(texts(result.rows[0]), texts(s.first));
        EXPECT_EQ(result.rows[0], s.first);
        // NULL stays null for every column kind and does not turn into an empty text or 0.
        EXPECT_EQ(result.rows[1], Row(11, null()));
        EXPECT_TRUE(result.logContains("2 Rows Extracted"));
    }
}

TEST(ReaderValues, TextEdgeCases)
{
    ocitest::Database db("CREATE TABLE t (k NUMBER(3), v VARCHAR2(40));\n"
                         "INSERT INTO t VALUES (1, '   ');\n"
                         "INSERT INTO t VALUES (2, 'O''Hara' || char(10) || 'line');\n"
                         "INSERT INTO t VALUES (3, '\xF0\x9F\x98\x80 smile \xE2\x82\xAC');\n"
                         "INSERT INTO t VALUES (4, char(9) || 'tab' || char(9));\n");
    for (bool trim : {true, false}) {
        SCOPED_TRACE(trim ? "trim" : "no trim");
        ActionHarness h;
        auto r = ocitest::reader(&h.params, db, "SELECT v FROM t ORDER BY k", 2);
        r->trim = trim;
        const RunResult result = h.run(r.get());
        ASSERT_EQ(result.trap, QString());
        ASSERT_EQ(result.rows.size(), 4) << ocitest::levelTexts(result).toStdString();
        // Trimming a value of blanks leaves an empty text, not a null.
        EXPECT_EQ(result.rows[0][0], text(trim ? "" : "   "));
        EXPECT_EQ(result.rows[1][0], text("O'Hara\nline"));
        // The first character lies outside the BMP and takes two QChars, which a conversion by
        // single units would break.
        EXPECT_EQ(result.rows[2][0], text(QString::fromUcs4(U"\U0001F600 smile \u20AC")));
        // Trimming takes tabs as well as spaces, but only at the ends: the line break inside row 2
        // stays.
        EXPECT_EQ(result.rows[3][0], text(trim ? "tab" : "\ttab\t"));
    }
}

TEST(ReaderValues, DatesAndTimestamps)
{
    ocitest::Database db("CREATE TABLE t (d DATE, ts TIMESTAMP);\n"
                         "INSERT INTO t VALUES ('2023-12-31 23:59:59', '1999-01-02 03:04:05.5');\n"
                         "INSERT INTO t VALUES ('0001-01-01 00:00:00', '2000-02-29 00:00:00');\n");
    for (int dateFormat : {0, 1}) {
        SCOPED_TRACE(dateFormat);
        ActionHarness h;
        auto r = ocitest::reader(&h.params, db, "SELECT d, ts FROM t ORDER BY d DESC");
        r->dateFormat = dateFormat;
        const RunResult result = h.run(r.get());
        ASSERT_EQ(result.rows.size(), 2) << ocitest::levelTexts(result).toStdString();
        EXPECT_EQ(result.rows[0][0], text(dateFormat ? "20231231" : "20231231 23:59:59"));
        // The half second is cut off, not rounded up to 06, and dateFormat has no effect on a
        // TIMESTAMP.
        EXPECT_EQ(result.rows[0][1], text("19990102 03:04:05"));
        // The year keeps four digits: 1 becomes 0001.
        EXPECT_EQ(result.rows[1][0], text(dateFormat ? "00010101" : "00010101 00:00:00"));
        EXPECT_EQ(result.rows[1][1], text("20000229 00:00:00"));
    }
}
