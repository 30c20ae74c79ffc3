// What a column of each type stores of a value written to it, or the ORA
// error Oracle raises instead: the same through a literal, an expression, a
// bound text and a bound number, for INSERT and UPDATE, and per row in an
// array DML with batch errors.
#include "oci_client.h"

#include "support/qt_printers.h"

#include <vector>

using namespace ocitest;

namespace {

const char* const kTable =
    "CREATE TABLE t (k INTEGER, item VARCHAR2(5), code CHAR(2), flag CHAR, qty NUMBER(5),"
    " cents NUMBER(4,2), hundreds NUMBER(6,-2), tiny NUMBER(3,5), f5 FLOAT(5),"
    " bf BINARY_FLOAT, bd BINARY_DOUBLE, free NUMBER, tag RAW(2), born DATE, at TIMESTAMP);";

const char* const kPrecision = "ORA-01438: value larger than specified precision allowed for this column";

// How the value reaches the column.
enum How { Literal, BoundText, BoundNumber };

struct Case
{
    const char* column;
    How how;
    const char* value; // SQL text of the value, or the bound text
    double number;     // the bound number
    const char* stored; // quote() of the stored value, or the error
};

// Writes one case's value into row k of t; the result of the execute.
sword write(Session& s, const Case& c, int k)
{
    const QString value = c.how == Literal ? QString::fromUtf8(c.value) : QString(":1");
    if (s.prepare(QString("INSERT INTO t (k, %1) VALUES (%2, %3)").arg(c.column).arg(k).arg(value)) != OCI_SUCCESS)
        return OCI_ERROR;
    const QString text = QString::fromUtf8(c.value ? c.value : "");
    double number = c.number;
    ub4 length = c.how == BoundText ? static_cast<ub4>(text.size() * 2) : 8;
    OCIBind* b = nullptr;
    if (c.how == BoundText)
        oci().OCIBindByPos2(s.stmt, &b, s.err, 1, const_cast<ushort*>(text.utf16()), text.size() * 2 + 2, SQLT_CHR,
                            nullptr, &length, nullptr, 0, nullptr, 0);
    else if (c.how == BoundNumber)
        oci().OCIBindByPos2(s.stmt, &b, s.err, 1, &number, 8, SQLT_BDOUBLE, nullptr, &length, nullptr, 0, nullptr, 0);
    return oci().OCIStmtExecute(s.svc, s.stmt, s.err, 1, 0, nullptr, nullptr, OCI_COMMIT_ON_SUCCESS);
}

} // namespace

TEST(OciStoredValues, EachColumnTypeStoresWhatOracleStoresOrRefuses)
{
    const Case cases[] = {
        // NUMBER(p,s): rounded to s decimals, refused beyond p digits.
        {"qty", Literal, "1e9", 0, kPrecision},
        {"qty", BoundNumber, nullptr, 1e9, kPrecision},
        {"qty", BoundText, "1e9", 0, kPrecision},
        {"qty", Literal, "2 * 50000", 0, kPrecision},
        {"qty", Literal, "99999", 0, "99999"},
        {"qty", Literal, "99999.4", 0, "99999"},
        {"qty", Literal, "99999.5", 0, kPrecision},
        {"qty", Literal, "'12'", 0, "12"},
        {"qty", Literal, "'abc'", 0, "ORA-01722: invalid number"},
        {"qty", Literal, "X'01'", 0, "ORA-00932: inconsistent datatypes"},
        {"cents", Literal, "1.005", 0, "1.01"},
        {"cents", Literal, "-99.995", 0, kPrecision},
        {"hundreds", Literal, "1250", 0, "1300"},
        {"hundreds", Literal, "99999949", 0, "99999900"},
        {"hundreds", Literal, "99999950", 0, kPrecision},
        // A scale beyond the precision: zeros after the point are required.
        {"tiny", Literal, "0.00999", 0, "0.00999"},
        {"tiny", Literal, "0.000123456", 0, "0.00012"},
        {"tiny", Literal, "0.01", 0, kPrecision},
        // FLOAT(5) keeps two decimal digits.
        {"f5", Literal, "123.45", 0, "120.0"},
        {"f5", BoundNumber, nullptr, 1.23, "1.2"},
        // NUMBER holds magnitudes below 1e126.
        {"free", Literal, "1e125", 0, "1.0e+125"},
        {"free", Literal, "1e126", 0, "ORA-01426: numeric overflow"},
        {"free", BoundText, "-1e130", 0, "ORA-01426: numeric overflow"},
        // BINARY_FLOAT is single precision, BINARY_DOUBLE double.
        {"bf", Literal, "0.1", 0, "1.00000001490116119384e-01"},
        {"bf", BoundNumber, nullptr, 0.1, "1.00000001490116119384e-01"},
        {"bf", BoundText, "0.1", 0, "1.00000001490116119384e-01"},
        {"bd", Literal, "0.1", 0, "0.1"},
        // VARCHAR2(n) and CHAR(n) count bytes.
        {"item", Literal, "'screws'", 0, "ORA-12899: value too large for column \"t\".\"item\" (actual: 6, maximum: 5)"},
        {"item", Literal, "'\xC3\xA9' || '\xC3\xA9\xC3\xA9'", 0,
         "ORA-12899: value too large for column \"t\".\"item\" (actual: 6, maximum: 5)"},
        {"item", Literal, "'nuts'", 0, "'nuts'"},
        {"item", Literal, "''", 0, "NULL"},
        {"item", Literal, "123456", 0, "ORA-12899: value too large for column \"t\".\"item\" (actual: 6, maximum: 5)"},
        {"item", BoundNumber, nullptr, 123456, "ORA-12899: value too large for column \"t\".\"item\" (actual: 6, maximum: 5)"},
        {"item", Literal, "0.5", 0, "'.5'"},
        {"code", Literal, "'abc'", 0, "ORA-12899: value too large for column \"t\".\"code\" (actual: 3, maximum: 2)"},
        {"flag", BoundText, "Y", 0, "'Y'"},
        {"flag", Literal, "'YN'", 0, "ORA-12899: value too large for column \"t\".\"flag\" (actual: 2, maximum: 1)"},
        // RAW(n): bytes, from hexadecimal text.
        {"tag", Literal, "'0aff'", 0, "X'0AFF'"},
        {"tag", Literal, "'0A0B0C'", 0, "ORA-12899: value too large for column \"t\".\"tag\" (actual: 3, maximum: 2)"},
        {"tag", Literal, "X'0A0B0C'", 0, "ORA-12899: value too large for column \"t\".\"tag\" (actual: 3, maximum: 2)"},
        {"tag", Literal, "'zz'", 0, "ORA-01465: invalid hex number"},
        {"tag", Literal, "5", 0, "ORA-00932: inconsistent datatypes"},
        // DATE and TIMESTAMP in their stored form.
        {"born", Literal, "TO_DATE('31.12.2023', 'DD.MM.YYYY')", 0, "'2023-12-31 00:00:00'"},
        {"born", Literal, "'2023-12-31'", 0, "'2023-12-31 00:00:00'"},
        {"born", BoundText, "2023-12-31T10:11:12", 0, "'2023-12-31 10:11:12'"},
        {"born", Literal, "'2023-12-31 10:11:12.5'", 0,
         "ORA-01830: date format picture ends before converting entire input string"},
        {"born", Literal, "'31.12.2023'", 0, "ORA-01861: literal does not match format string"},
        {"born", Literal, "20231231", 0, "ORA-00932: inconsistent datatypes"},
        {"born", BoundText, "0000-01-01", 0, "ORA-01841: (full) year must be between -4713 and +9999, and not be 0"},
        {"born", Literal, "TO_DATE('0000-01-01', 'YYYY-MM-DD')", 0,
         "ORA-01841: (full) year must be between -4713 and +9999, and not be 0"},
        {"at", Literal, "TO_DATE('2023-12-31', 'YYYY-MM-DD')", 0, "'2023-12-31 00:00:00.000000'"},
    };
    Session s(kTable);
    ASSERT_TRUE(s.open());
    int k = 0;
    for (const Case& c : cases) {
        ++k;
        SCOPED_TRACE(QString("%1 <- %2 (%3)").arg(c.column, c.value ? c.value : "number").arg(c.how).toStdString());
        const sword rc = write(s, c, k);
        if (QString(c.stored).startsWith("ORA-")) {
            EXPECT_EQ(rc, OCI_ERROR);
            EXPECT_EQ(s.error(), QString::fromUtf8(c.stored));
            EXPECT_EQ(s.shell(QString("SELECT count(*) FROM t WHERE k = %1").arg(k)), "0");
        } else {
            EXPECT_EQ(rc, OCI_SUCCESS) << s.error().toStdString();
            EXPECT_EQ(s.shell(QString("SELECT quote(%1) FROM t WHERE k = %2").arg(c.column).arg(k)),
                      QString::fromUtf8(c.stored));
        }
    }
}

TEST(OciStoredValues, UpdatesAreCheckedAsInserts)
{
    Session s("CREATE TABLE stock (item VARCHAR2(20), qty NUMBER(5));"
              "INSERT INTO stock VALUES ('screws', 50000);");
    ASSERT_TRUE(s.open());
    EXPECT_EQ(s.run("UPDATE stock SET qty = qty * 2 WHERE item = 'screws'"), OCI_ERROR);
    EXPECT_EQ(s.error(), kPrecision);
    EXPECT_EQ(s.run("UPDATE stock SET item = item || ' and nuts and bolts'"), OCI_ERROR);
    EXPECT_EQ(s.error(), "ORA-12899: value too large for column \"stock\".\"item\" (actual: 25, maximum: 20)");
    // 25000.5 is rounded half away from zero.
    ASSERT_EQ(s.run("UPDATE stock SET qty = qty * 0.5 + 0.5, item = upper(item)", OCI_COMMIT_ON_SUCCESS), OCI_SUCCESS)
        << s.error().toStdString();
    EXPECT_EQ(s.shell("SELECT item, qty FROM stock"), "SCREWS|25001");
}

TEST(OciStoredValues, ExpressionsOfAnArrayInsertAreRowErrors)
{
    Session s("CREATE TABLE stock (k NUMBER(3), qty NUMBER(5));");
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.prepare("INSERT INTO stock VALUES (:1, :2 * 1000)"), OCI_SUCCESS);
    std::vector<int32_t> keys = {1, 2, 3};
    std::vector<double> amounts = {5, 500, 99.9994};
    OCIBind* b = nullptr;
    ASSERT_EQ(oci().OCIBindByPos2(s.stmt, &b, s.err, 1, keys.data(), 4, SQLT_INT, nullptr, nullptr, nullptr, 0,
                                  nullptr, 0), OCI_SUCCESS);
    b = nullptr;
    ASSERT_EQ(oci().OCIBindByPos2(s.stmt, &b, s.err, 2, amounts.data(), 8, SQLT_BDOUBLE, nullptr, nullptr, nullptr, 0,
                                  nullptr, 0), OCI_SUCCESS);
    ASSERT_EQ(oci().OCIStmtExecute(s.svc, s.stmt, s.err, 3, 0, nullptr, nullptr, OCI_BATCH_ERRORS),
              OCI_SUCCESS_WITH_INFO);
    EXPECT_EQ(s.stmtAttr(OCI_ATTR_NUM_DML_ERRORS), 1u);
    OCIError* rowErr = nullptr;
    oci().OCIHandleAlloc(s.env, reinterpret_cast<void**>(&rowErr), OCI_HTYPE_ERROR, 0, nullptr);
    void* target = rowErr;
    ASSERT_EQ(oci().OCIParamGet(s.err, OCI_HTYPE_ERROR, s.err, &target, 0), OCI_SUCCESS);
    ub4 offset = 99;
    oci().OCIAttrGet(rowErr, OCI_HTYPE_ERROR, &offset, nullptr, OCI_ATTR_DML_ROW_OFFSET, s.err);
    EXPECT_EQ(offset, 1u);
    EXPECT_EQ(errorText(rowErr, OCI_HTYPE_ERROR), kPrecision);
    oci().OCIHandleFree(rowErr, OCI_HTYPE_ERROR);
    ASSERT_EQ(oci().OCITransCommit(s.svc, s.err, OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(s.shell("SELECT group_concat(k || '=' || qty, ' ') FROM stock"), "1=5000 3=99999");
}

TEST(OciStoredValues, RowsOfAQueryAreCheckedAsValues)
{
    Session s("CREATE TABLE stock (item VARCHAR2(6), qty NUMBER(5,1));"
              "CREATE TABLE arrivals (name TEXT, amount REAL);"
              "INSERT INTO arrivals VALUES ('bolts', 12.34), ('screws', 9999.94);");
    ASSERT_TRUE(s.open());
    EXPECT_EQ(s.run("INSERT INTO stock SELECT name, amount * 10 FROM arrivals"), OCI_ERROR);
    EXPECT_EQ(s.error(), kPrecision);
    EXPECT_EQ(s.run("INSERT INTO stock (item) SELECT name || 's' FROM arrivals"), OCI_ERROR);
    EXPECT_EQ(s.error(), "ORA-12899: value too large for column \"stock\".\"item\" (actual: 7, maximum: 6)");
    // Values against columns, as Oracle counts them.
    EXPECT_EQ(s.run("INSERT INTO stock SELECT name FROM arrivals"), OCI_ERROR);
    EXPECT_EQ(s.error(), "ORA-00947: not enough values");
    EXPECT_EQ(s.run("INSERT INTO stock (item) SELECT name, amount FROM arrivals"), OCI_ERROR);
    EXPECT_EQ(s.error(), "ORA-00913: too many values");
    EXPECT_EQ(s.run("INSERT INTO stock VALUES ('nuts')"), OCI_ERROR);
    EXPECT_EQ(s.error(), "ORA-00947: not enough values");
    EXPECT_EQ(s.run("INSERT INTO stock (item) VALUES ('nuts', 1)"), OCI_ERROR);
    EXPECT_EQ(s.error(), "ORA-00913: too many values");
    ASSERT_EQ(s.run("INSERT INTO stock (qty, item) WITH a AS (SELECT * FROM arrivals) SELECT amount, name FROM a;",
                    OCI_COMMIT_ON_SUCCESS), OCI_SUCCESS) << s.error().toStdString();
    EXPECT_EQ(s.shell("SELECT item, qty FROM stock ORDER BY qty"), "bolts|12.3\nscrews|9999.9");
}
