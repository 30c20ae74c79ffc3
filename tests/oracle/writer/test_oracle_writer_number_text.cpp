// Numbers that come as text (as the Postgres reader passes floats on by
// default) into BINARY_FLOAT, BINARY_DOUBLE and NUMBER columns: stored whole,
// never cut; a text too long for any number slot is refused with its row,
// never stored cut.
#include "oracle/oci_test_db.h"

#include "support/qt_printers.h"

using namespace harness;

namespace {

const char* const kTable =
    "CREATE TABLE n (\"k\" NUMBER(10), \"f\" BINARY_FLOAT, \"d\" BINARY_DOUBLE, \"x\" NUMBER(6,2));\n";

TEST(WriterNumberText, NumberTextsReachFloatColumnsWhole)
{
    struct Case {
        const char* value;
        const char* stored;      // as SQLite gives back the BINARY_DOUBLE column
        const char* storedFloat; // the BINARY_FLOAT column: the value in single precision
    };
    const Case cases[] = {
        {"99.097", "99.097", "99.0970001220703"},
        {"1935401906", "1935401906.0", "1935401856.0"},
        {"-1.7976931348623157e308", "-1.79769313486232e+308", "-Inf"},
        {"2.2250738585072014e-308", "2.2250738585072e-308", "0.0"},
        {"0.1000000000000000055511151231257827", "0.1", "0.100000001490116"},
    };
    for (int rowBuffer : {1, 1000}) {
        SCOPED_TRACE(rowBuffer);
        ocitest::Database db(kTable);
        QVector<Row> rows;
        for (int i = 0; i < int(sizeof cases / sizeof cases[0]); ++i)
            rows.append({integer(uint32_t(i)), text(cases[i].value), text(cases[i].value), text("1.5")});
        ActionHarness h;
        h.setInput({integerColumn("k"), textColumn("f"), textColumn("d"), textColumn("x")}, rows);
        auto w = ocitest::writer(&h.params, db, "n", 0, rowBuffer);
        w->errorMode = 1;
        const RunResult result = h.run(w.get());
        EXPECT_FALSE(result.hasError) << ocitest::levelTexts(result).toStdString();
        EXPECT_TRUE(result.logTexts(1).isEmpty()) << ocitest::levelTexts(result).toStdString();
        ASSERT_EQ(result.rows.size(), rows.size());
        for (const Row& r : result.rows)
            EXPECT_EQ(r[4], text("OK"));
        QString expected;
        for (const Case& c : cases)
            expected += QString(c.storedFloat) + "|" + c.stored + "\n";
        EXPECT_EQ(db.run("SELECT \"f\", \"d\" FROM n ORDER BY \"k\";"), expected);
    }
}

TEST(WriterNumberText, ATextTooLongForANumberIsRefusedNotCut)
{
    const QString longNumber = "1" + QString(60, '0');
    for (int errorMode : {0, 1}) {
        SCOPED_TRACE(errorMode);
        ocitest::Database db(kTable);
        ActionHarness h;
        h.setInput({integerColumn("k"), textColumn("f"), textColumn("d"), textColumn("x")},
                   {{integer(1), text("1"), text("2"), text("3")},
                    {integer(2), text("1"), text(longNumber), text("3")},
                    {integer(3), text("4"), text("5"), text("6")}});
        auto w = ocitest::writer(&h.params, db, "n", 0, 1);
        w->errorMode = errorMode;
        const RunResult result = h.run(w.get());
        const QString message = "Parameter :3 is too long for a number (size: 122>96 ; value='" + longNumber
                                + "'): the row is not written";
        const QStringList errors = result.logTexts(1);
        ASSERT_GE(errors.size(), 1) << ocitest::levelTexts(result).toStdString();
        EXPECT_EQ(errors[0], message);
        if (errorMode == 0) {
            EXPECT_TRUE(result.hasError);
            EXPECT_EQ(errors.value(1), "Error: truncation on row 1");
            EXPECT_EQ(db.run("SELECT \"k\" FROM n ORDER BY \"k\";"), "1\n");
        } else {
            EXPECT_FALSE(result.hasError);
            ASSERT_EQ(result.rows.size(), 3);
            EXPECT_EQ(result.rows[0][4], text("OK"));
            EXPECT_EQ(result.rows[1][4], text("ERROR"));
            EXPECT_EQ(result.rows[2][4], text("OK"));
            EXPECT_EQ(db.run("SELECT \"k\", \"d\" FROM n ORDER BY \"k\";"), "1|2.0\n3|5.0\n");
        }
    }
}

} // namespace
