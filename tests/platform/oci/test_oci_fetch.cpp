// Array fetch into the external types: values, returned lengths in bytes,
// NULL and truncation codes, end of data and the fetch error path.
#include "oci_client.h"

#include <cstring>
#include <vector>

using namespace ocitest;

namespace {

// Row 1 has a value in every column, row 2 is NULL except for its id, and row 3 has empty text and
// an empty binary value. The first label is 7 UTF-16 code units, because its last character takes
// a surrogate pair, but 10 bytes in UTF-8.
const char* const kTable =
    "CREATE TABLE v (id INTEGER, amount NUMBER(10,2), label VARCHAR2(40), born DATE, seen TIMESTAMP, tag RAW(16));"
    "INSERT INTO v VALUES (1, 1.5, 'h\xC3\xA9llo\xF0\x9F\x98\x80', '2023-12-31 23:59:59', '2023-12-31 23:59:59.250000',"
    " x'0AFF');"
    "INSERT INTO v VALUES (2, NULL, NULL, NULL, NULL, NULL);"
    "INSERT INTO v VALUES (3, 0.5, '', '2000-01-01 00:00:00', '1999-02-28 01:02:03.000000', x'');";

// One column fetched into arrays of `rows` elements of `size` bytes.
struct Column
{
    // Indicators, lengths and codes start at 7, a value no check expects, so an element the fetch
    // did not write cannot pass for a 0.
    Column(ub4 rows, sb4 elementSize) : size(elementSize), value(rows * elementSize), ind(rows, 7), len(rows, 7),
        code(rows, 7) {}
    // The define hands over the addresses of these vectors and the fetch writes to them later, so
    // the Column must outlive the fetch and its vectors must not be resized. Leaving out the
    // indicator or the codes passes null, which changes how a NULL value is reported.
    sword define(Session& s, ub4 position, ub2 dty, bool withIndicator = true, bool withCodes = true)
    {
        OCIDefine* def = nullptr;
        return oci().OCIDefineByPos(s.stmt, &def, s.err, position, value.data(), size, dty,
                                    withIndicator ? ind.data() : nullptr, len.data(),
                                    withCodes ? code.data() : nullptr, OCI_DEFAULT);
    }
    const unsigned char* at(ub4 row) const { return value.data() + row * size; }
    // The bytes are copied because an element in a byte array need not be aligned for a double. It
    // reads 8 bytes, so it suits only columns defined as SQLT_BDOUBLE with that size.
    double number(ub4 row) const { double d; std::memcpy(&d, at(row), 8); return d; }
    QString text(ub4 row) const
    {
        // The length is in bytes and is halved for code units. Relying on it and not on a
        // terminator lets this work for SQLT_CHR too.
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(at(row)), len[row] / 2);
    }
    sb4 size;
    std::vector<unsigned char> value;
    std::vector<sb2> ind;
    std::vector<ub2> len;
    std::vector<ub2> code;
};

// Every call fills the defined arrays from element 0 again, so values of the previous fetch must
// be checked before the next one.
sword fetch(Session& s, ub4 rows)
{
    return oci().OCIStmtFetch2(s.stmt, s.err, rows, OCI_FETCH_NEXT, 0, OCI_DEFAULT);
}

} // namespace

TEST(OciFetch, EachExternalTypeWithItsNullCode)
{
    Session s(kTable);
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.run("SELECT amount, label, born, seen, tag, id FROM v ORDER BY id", OCI_DEFAULT, 0), OCI_SUCCESS);
    // DATE elements may be larger than the 7 bytes they take.
    Column amount(3, 8), label(3, 82), born(3, 7), seen(3, 8), tag(3, 20), id(3, 4);
    ASSERT_EQ(amount.define(s, 1, SQLT_BDOUBLE), OCI_SUCCESS);
    ASSERT_EQ(label.define(s, 2, SQLT_STR), OCI_SUCCESS);
    ASSERT_EQ(born.define(s, 3, SQLT_DAT), OCI_SUCCESS);
    ASSERT_EQ(seen.define(s, 4, SQLT_DAT), OCI_SUCCESS);
    ASSERT_EQ(tag.define(s, 5, SQLT_BIN), OCI_SUCCESS);
    ASSERT_EQ(id.define(s, 6, SQLT_INT), OCI_SUCCESS);
    // Exactly three rows are asked for and three exist, so this is OCI_SUCCESS: the end of the
    // data is only met by a fetch that asks for more.
    ASSERT_EQ(fetch(s, 3), OCI_SUCCESS) << s.error().toStdString();
    EXPECT_EQ(s.stmtAttr(OCI_ATTR_ROWS_FETCHED), 3u);

    EXPECT_EQ(amount.number(0), 1.5);
    EXPECT_EQ(amount.len[0], 8);
    EXPECT_EQ(amount.number(2), 0.5);
    // Lengths count bytes; the terminator of a NUL-terminated string is not counted.
    EXPECT_EQ(label.len[0], 14);
    EXPECT_EQ(label.text(0), QString::fromUtf8("h\xC3\xA9llo\xF0\x9F\x98\x80"));
    // The seven code units take indexes 0 to 6, so the terminator is at index 7.
    EXPECT_EQ(reinterpret_cast<const char16_t*>(label.at(0))[7], 0);
    // 2023 is stored as 120 and 123, century and year plus 100; month and day are plain; 23:59:59
    // is stored plus one as 24, 60, 60.
    const unsigned char date[7] = {120, 123, 12, 31, 24, 60, 60};
    EXPECT_EQ(std::memcmp(born.at(0), date, 7), 0);
    // The timestamp has a fraction of .25 seconds, which the 7-byte DATE cannot hold and which is
    // dropped.
    EXPECT_EQ(std::memcmp(seen.at(0), date, 7), 0);
    EXPECT_EQ(born.len[0], 7);
    // Midnight is 1, 1, 1 because of the added one, never zeros.
    const unsigned char y2k[7] = {120, 100, 1, 1, 1, 1, 1};
    EXPECT_EQ(std::memcmp(born.at(2), y2k, 7), 0);
    EXPECT_EQ(tag.len[0], 2);
    EXPECT_EQ(tag.at(0)[0], 0x0A);
    EXPECT_EQ(tag.at(0)[1], 0xFF);
    int32_t third = 0;
    std::memcpy(&third, id.at(2), 4);
    EXPECT_EQ(third, 3);

    // Element 1 is the row of NULLs: the indicator is -1 and the column code is 1405, the number
    // of ORA-01405. The id column is left out because it is never NULL.
    for (Column* c : {&amount, &label, &born, &seen, &tag}) {
        EXPECT_EQ(c->ind[0], 0);
        EXPECT_EQ(c->code[0], 0);
        EXPECT_EQ(c->ind[1], -1);
        EXPECT_EQ(c->code[1], 1405);
    }
    // Oracle has no empty strings: empty text and empty binary values are NULL.
    EXPECT_EQ(label.ind[2], -1);
    EXPECT_EQ(label.code[2], 1405);
    EXPECT_EQ(tag.ind[2], -1);
}

TEST(OciFetch, TruncationGivesItsCodeTheFullLengthAndAWarning)
{
    Session s(kTable);
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.run("SELECT label, tag FROM v WHERE id = 1", OCI_DEFAULT, 0), OCI_SUCCESS);
    // Room for 6 code units and the NUL: the pair of the last character does not fit.
    Column label(1, 14), tag(1, 1);
    ASSERT_EQ(label.define(s, 1, SQLT_STR), OCI_SUCCESS);
    ASSERT_EQ(tag.define(s, 2, SQLT_BIN), OCI_SUCCESS);
    // A truncated value does not stop the row from being delivered; it turns the result into
    // OCI_SUCCESS_WITH_INFO.
    EXPECT_EQ(fetch(s, 1), OCI_SUCCESS_WITH_INFO);
    EXPECT_EQ(s.error(), "ORA-24345: A Truncation or null fetch error occurred");
    EXPECT_EQ(label.code[0], 1406);
    // The indicator gives the full length, 7 units or 14 bytes, and the returned length what was
    // stored. Six units would fit, but the sixth is half of a surrogate pair, so only five are
    // stored, which is 10 bytes.
    EXPECT_EQ(label.ind[0], 14);
    EXPECT_EQ(label.len[0], 10);
    EXPECT_EQ(label.text(0), QString::fromUtf8("h\xC3\xA9llo"));
    EXPECT_EQ(tag.code[0], 1406);
    // The binary value has two bytes and room for one, so the indicator says 2 and the length 1.
    EXPECT_EQ(tag.ind[0], 2);
    EXPECT_EQ(tag.len[0], 1);
    EXPECT_EQ(tag.at(0)[0], 0x0A);
}

TEST(OciFetch, NullWithoutIndicator)
{
    Session s(kTable);
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.run("SELECT amount FROM v ORDER BY id", OCI_DEFAULT, 0), OCI_SUCCESS);
    Column withCodes(3, 8);
    // Without an indicator but with column codes, a NULL is reported through its code, and the
    // fetch still delivers all three rows with a warning.
    ASSERT_EQ(withCodes.define(s, 1, SQLT_BDOUBLE, false, true), OCI_SUCCESS);
    EXPECT_EQ(fetch(s, 3), OCI_SUCCESS_WITH_INFO);
    EXPECT_EQ(s.error(), "ORA-24345: A Truncation or null fetch error occurred");
    EXPECT_EQ(s.stmtAttr(OCI_ATTR_ROWS_FETCHED), 3u);
    EXPECT_EQ(withCodes.code[1], 1405);

    ASSERT_EQ(s.run("SELECT amount FROM v ORDER BY id", OCI_DEFAULT, 0), OCI_SUCCESS);
    Column bare(3, 8);
    // With neither indicator nor codes there is nowhere to report the NULL, so the fetch fails
    // with ORA-01405.
    ASSERT_EQ(bare.define(s, 1, SQLT_BDOUBLE, false, false), OCI_SUCCESS);
    EXPECT_EQ(fetch(s, 3), OCI_ERROR);
    sb4 code = 0;
    EXPECT_EQ(s.error(&code), "ORA-01405: fetched column value is NULL");
    EXPECT_EQ(code, 1405);
}

TEST(OciFetch, NumbersAsTextTheWayOracleWritesThem)
{
    // The sums and quotients test rounding to 15 significant digits: 0.1 + 0.2 comes out as .3,
    // and 123456789012345.6, which has 16 digits, as 123456789012346.
    Session s("CREATE TABLE n (k INTEGER, x NUMBER);"
              "INSERT INTO n VALUES (1, 3), (2, 1.5), (3, 0.5), (4, -0.25), (5, 1e20), (6, 1e-5), (7, 123456789012),"
              " (8, 12345.678), (9, -0.001), (10, 0.0), (11, 1.23456e-8), (12, 0.1 + 0.2), (13, 1.0 / 3), (14, -1e-45),"
              " (15, 123456789012345.6);");
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.run("SELECT x FROM n ORDER BY k", OCI_DEFAULT, 0), OCI_SUCCESS);
    // There is no zero before the decimal point, and 1e20 and 1.23456e-8 are written out in full,
    // while -1e-45 gets an exponent.
    const char* expected[] = {"3",      "1.5",     ".5",      "-.25",           "100000000000000000000",
                              ".00001", "123456789012", "12345.678", "-.001", "0", ".0000000123456", ".3",
                              ".333333333333333", "-1.0E-45", "123456789012346"};
    const ub4 count = std::size(expected);
    Column x(count, 100);
    ASSERT_EQ(x.define(s, 1, SQLT_STR), OCI_SUCCESS);
    ASSERT_EQ(fetch(s, count), OCI_SUCCESS);
    for (ub4 i = 0; i < count; ++i)
        EXPECT_EQ(x.text(i), expected[i]) << i;
}

TEST(OciFetch, CharValuesComeBackBlankPadded)
{
    // The accented letter is one character but two bytes in UTF-8, which separates padding by
    // characters from padding by bytes: NCHAR(3) adds two blanks to it.
    Session s("CREATE TABLE c (k INTEGER, b CHAR(5), ch NCHAR(3), v VARCHAR2(5));"
              "INSERT INTO c VALUES (1, 'ab', '\xC3\xA9', 'ab'), (2, 'abcde', 'xyz', 'x');");
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.run("SELECT b, ch, v FROM c ORDER BY k", OCI_DEFAULT, 0), OCI_SUCCESS) << s.error().toStdString();
    Column b(2, 40), ch(2, 40), v(2, 40);
    ASSERT_EQ(b.define(s, 1, SQLT_STR), OCI_SUCCESS);
    // SQLT_CHR writes no terminator, so the text has to be taken by its returned length.
    ASSERT_EQ(ch.define(s, 2, SQLT_CHR), OCI_SUCCESS);
    ASSERT_EQ(v.define(s, 3, SQLT_STR), OCI_SUCCESS);
    ASSERT_EQ(fetch(s, 2), OCI_SUCCESS) << s.error().toStdString();
    // CHAR(5) to five bytes, NCHAR(3) to three characters, VARCHAR2 never.
    EXPECT_EQ(b.text(0), "ab   ");
    EXPECT_EQ(ch.text(0), QString::fromUtf8("\xC3\xA9  "));
    EXPECT_EQ(v.text(0), "ab");
    EXPECT_EQ(b.text(1), "abcde");
    EXPECT_EQ(ch.text(1), "xyz");
}

TEST(OciFetch, ArraysUntilTheEndOfData)
{
    // Each pair is the result and the number of rows expected from one fetch of up to 1,000 rows.
    // With exactly 1,000 rows the first fetch is a full success, and only the second finds the
    // end, with 0 rows.
    struct Case { int rows; std::vector<std::pair<sword, ub4>> fetches; };
    const Case cases[] = {
        // A fetch after OCI_NO_DATA is out of sequence (ORA-01002).
        {2500, {{OCI_SUCCESS, 1000}, {OCI_SUCCESS, 1000}, {OCI_NO_DATA, 500}, {OCI_ERROR, 0}}},
        {1000, {{OCI_SUCCESS, 1000}, {OCI_NO_DATA, 0}, {OCI_ERROR, 0}}},
        {0, {{OCI_NO_DATA, 0}, {OCI_ERROR, 0}}},
        {1, {{OCI_NO_DATA, 1}, {OCI_ERROR, 0}}},
    };
    for (const Case& c : cases) {
        // The recursive query yields its first row even when the limit is 0; the outer condition
        // %1 > 0 drops that row so the table stays empty. The single arg call fills in both
        // markers.
        Session s(QString("CREATE TABLE r (k INTEGER, t VARCHAR2(10));"
                          "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %1)"
                          " INSERT INTO r SELECT k, 'row ' || k FROM n WHERE %1 > 0;").arg(c.rows));
        ASSERT_TRUE(s.open());
        ASSERT_EQ(s.run("SELECT k, t FROM r ORDER BY k", OCI_DEFAULT, 0), OCI_SUCCESS);
        Column k(1000, 8), t(1000, 44);
        ASSERT_EQ(k.define(s, 1, SQLT_BDOUBLE), OCI_SUCCESS);
        ASSERT_EQ(t.define(s, 2, SQLT_STR), OCI_SUCCESS);
        // This runs on across the fetches, so a row lost or repeated between two arrays breaks the
        // sequence. It must end one past the number of rows.
        int next = 1;
        for (auto [result, count] : c.fetches) {
            EXPECT_EQ(fetch(s, 1000), result) << c.rows;
            if (result == OCI_ERROR)
                EXPECT_EQ(s.error(), "ORA-01002: fetch out of sequence");
            // The count bounds the loop below, so a mismatch ends the test before the arrays are
            // read.
            ASSERT_EQ(s.stmtAttr(OCI_ATTR_ROWS_FETCHED), count) << c.rows;
            for (ub4 i = 0; i < count; ++i, ++next) {
                ASSERT_EQ(k.number(i), next);
                ASSERT_EQ(t.text(i), QString("row %1").arg(next));
            }
        }
        EXPECT_EQ(next, c.rows + 1);
        // The row count adds up over all the fetches, whereas the rows-fetched attribute speaks of
        // the latest one only.
        EXPECT_EQ(s.stmtAttr(OCI_ATTR_ROW_COUNT), static_cast<ub4>(c.rows));
    }
}

TEST(OciFetch, ValueThatCannotBeConvertedEndsTheFetchBeforeItsRow)
{
    // SQLite stores 'soon' in a DATE column without complaint, so the bad value is first noticed
    // when it is converted for the fetch.
    Session s("CREATE TABLE d (k INTEGER, born DATE);"
              "INSERT INTO d VALUES (1, '2020-01-01 00:00:00'), (2, '2020-01-02 00:00:00'), (3, 'soon'),"
              " (4, '2020-01-04 00:00:00');");
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.run("SELECT born FROM d ORDER BY k", OCI_DEFAULT, 0), OCI_SUCCESS);
    Column born(10, 7);
    ASSERT_EQ(born.define(s, 1, SQLT_DAT), OCI_SUCCESS);
    EXPECT_EQ(fetch(s, 10), OCI_ERROR);
    EXPECT_EQ(s.error(), "ORA-01861: literal does not match format string");
    // Rows 1 and 2 come before the bad value and remain delivered; row 4 is not reached. Byte 3 of
    // the second element is the day, 2 January.
    EXPECT_EQ(s.stmtAttr(OCI_ATTR_ROWS_FETCHED), 2u);
    EXPECT_EQ(born.at(1)[3], 2);
}

TEST(OciFetch, TextThatIsNoNumberIsAnInvalidNumber)
{
    // SQLite keeps '12a' as text even in a NUMBER column, so the conversion fails at the fetch and
    // not at the insert.
    Session s("CREATE TABLE t (x NUMBER); INSERT INTO t VALUES ('12a');");
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.run("SELECT x FROM t", OCI_DEFAULT, 0), OCI_SUCCESS);
    Column x(1, 8);
    ASSERT_EQ(x.define(s, 1, SQLT_BDOUBLE), OCI_SUCCESS);
    EXPECT_EQ(fetch(s, 1), OCI_ERROR);
    EXPECT_EQ(s.error(), "ORA-01722: invalid number");
}

TEST(OciFetch, DefineOfTheWrongSizeIsAnError)
{
    struct Case { ub2 dty; sb4 size; };
    // A double takes 8 bytes, a DATE 7 and a float 4; 3 bytes is no integer width, and 1 byte
    // cannot hold even the two-byte terminator of a UTF-16 string.
    const Case cases[] = {{SQLT_BDOUBLE, 4}, {SQLT_DAT, 6}, {SQLT_INT, 3}, {SQLT_STR, 1}, {SQLT_BFLOAT, 8}};
    Session s(kTable);
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.run("SELECT amount FROM v", OCI_DEFAULT, 0), OCI_SUCCESS);
    for (const Case& c : cases) {
        unsigned char buffer[16];
        OCIDefine* def = nullptr;
        EXPECT_EQ(oci().OCIDefineByPos(s.stmt, &def, s.err, 1, buffer, c.size, c.dty, nullptr, nullptr, nullptr, 0),
                  OCI_ERROR) << c.dty;
        EXPECT_EQ(s.error(), "ORA-01460: unimplemented or unreasonable conversion requested") << c.dty;
    }
}

TEST(OciFetch, FetchBeforeExecuteAndAfterTheCursorWasCancelled)
{
    Session s(kTable);
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.prepare("SELECT id FROM v"), OCI_SUCCESS);
    EXPECT_EQ(fetch(s, 1), OCI_ERROR);
    EXPECT_EQ(s.error(), "ORA-24338: statement handle not executed");
    ASSERT_EQ(oci().OCIStmtExecute(s.svc, s.stmt, s.err, 0, 0, nullptr, nullptr, 0), OCI_SUCCESS);
    Column id(3, 8);
    ASSERT_EQ(id.define(s, 1, SQLT_BDOUBLE), OCI_SUCCESS);
    EXPECT_EQ(fetch(s, 1), OCI_SUCCESS);
    // Fetching 0 rows cancels the cursor. Only one of the three rows has been read by then, so the
    // OCI_NO_DATA that follows comes from the cancelling and not from the end of the data.
    EXPECT_EQ(fetch(s, 0), OCI_SUCCESS);
    EXPECT_EQ(fetch(s, 1), OCI_NO_DATA);
    EXPECT_EQ(s.stmtAttr(OCI_ATTR_ROWS_FETCHED), 0u);
}

TEST(OciFetch, Utf8EnvironmentWorksInUtf8Bytes)
{
    // This Session is not opened here; it supplies the database file and its directory, while the
    // test builds its own UTF-8 environment and handles.
    Session s(kTable);
    const Oci& o = oci();
    OCIEnv* env = nullptr;
    ASSERT_EQ(o.OCIEnvNlsCreate(&env, OCI_DEFAULT, nullptr, nullptr, nullptr, nullptr, 0, nullptr, OCI_AL32UTF8ID,
                                OCI_AL32UTF8ID), OCI_SUCCESS);
    OCIError* err = nullptr;
    OCIServer* srv = nullptr;
    OCISvcCtx* svc = nullptr;
    OCISession* usr = nullptr;
    OCIStmt* stmt = nullptr;
    o.OCIHandleAlloc(env, reinterpret_cast<void**>(&err), OCI_HTYPE_ERROR, 0, nullptr);
    o.OCIHandleAlloc(env, reinterpret_cast<void**>(&srv), OCI_HTYPE_SERVER, 0, nullptr);
    o.OCIHandleAlloc(env, reinterpret_cast<void**>(&svc), OCI_HTYPE_SVCCTX, 0, nullptr);
    o.OCIHandleAlloc(env, reinterpret_cast<void**>(&usr), OCI_HTYPE_SESSION, 0, nullptr);
    o.OCIHandleAlloc(env, reinterpret_cast<void**>(&stmt), OCI_HTYPE_STMT, 0, nullptr);
    // The pointer refers into the byte array, so callers pass named arrays that outlive the call.
    auto text = [](const QByteArray& b) { return reinterpret_cast<const OraText*>(b.constData()); };

    QByteArray missing = s.dir.filePath("none.db").toUtf8();
    // After this failed attach the same server handle is used again for the real file, so a
    // failure must leave it usable.
    EXPECT_EQ(o.OCIServerAttach(srv, err, text(missing), missing.size(), OCI_DEFAULT), OCI_ERROR);
    char buffer[200] = {};
    sb4 code = 0;
    o.OCIErrorGet(err, 1, nullptr, &code, reinterpret_cast<OraText*>(buffer), sizeof buffer, OCI_HTYPE_ERROR);
    EXPECT_STREQ(buffer, "ORA-12154: TNS:could not resolve the connect identifier specified\n");

    QByteArray file = s.file.toUtf8(), user = "scott", password = "tiger";
    ASSERT_EQ(o.OCIServerAttach(srv, err, text(file), file.size(), OCI_DEFAULT), OCI_SUCCESS);
    // The service context needs its server, and the session handle its user name and password,
    // before the session can begin.
    o.OCIAttrSet(svc, OCI_HTYPE_SVCCTX, srv, 0, OCI_ATTR_SERVER, err);
    o.OCIAttrSet(usr, OCI_HTYPE_SESSION, user.data(), user.size(), OCI_ATTR_USERNAME, err);
    o.OCIAttrSet(usr, OCI_HTYPE_SESSION, password.data(), password.size(), OCI_ATTR_PASSWORD, err);
    ASSERT_EQ(o.OCISessionBegin(svc, err, usr, OCI_CRED_RDBMS, OCI_DEFAULT), OCI_SUCCESS);
    QByteArray sql = "SELECT label FROM v WHERE id = 1";
    ASSERT_EQ(o.OCIStmtPrepare(stmt, err, text(sql), sql.size(), OCI_NTV_SYNTAX, OCI_DEFAULT), OCI_SUCCESS);
    ASSERT_EQ(o.OCIStmtExecute(svc, stmt, err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS);
    void* param = nullptr;
    ASSERT_EQ(o.OCIParamGet(stmt, OCI_HTYPE_STMT, err, &param, 1), OCI_SUCCESS);
    OraText* name = nullptr;
    ub4 nameBytes = 0;
    o.OCIAttrGet(param, OCI_DTYPE_PARAM, &name, &nameBytes, OCI_ATTR_NAME, err);
    // Here the byte length is used as it is, without halving: LABEL is 5 bytes.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(name), nameBytes), "LABEL");
    char value[40] = {};
    ub2 length = 0, rc = 0;
    OCIDefine* def = nullptr;
    ASSERT_EQ(o.OCIDefineByPos(stmt, &def, err, 1, value, sizeof value, SQLT_STR, nullptr, &length, &rc, 0),
              OCI_SUCCESS);
    EXPECT_EQ(o.OCIStmtFetch2(stmt, err, 1, OCI_FETCH_NEXT, 0, OCI_DEFAULT), OCI_SUCCESS);
    // The same label that takes 14 bytes in UTF-16 takes 10 here, again without its terminator.
    EXPECT_EQ(length, 10);
    EXPECT_STREQ(value, "h\xC3\xA9llo\xF0\x9F\x98\x80");
    // Freeing the environment also frees the handles allocated under it.
    o.OCIHandleFree(env, OCI_HTYPE_ENV);
}

TEST(OciFetch, DefineBeyondTheSelectListFailsTheFetch)
{
    Session s(kTable);
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.run("SELECT id FROM v", OCI_DEFAULT, 0), OCI_SUCCESS);
    Column extra(1, 8);
    // The define itself is accepted although the query has one column; position 2 is only checked
    // against the select list when rows are fetched.
    ASSERT_EQ(extra.define(s, 2, SQLT_BDOUBLE), OCI_SUCCESS);
    EXPECT_EQ(fetch(s, 1), OCI_ERROR);
    EXPECT_EQ(s.error(), "ORA-01007: variable not in select list");
}
