// Describing select lists: Oracle type codes, sizes, precision, scale and
// names from the declared column types and from computed expressions; names
// resolved, and columns named, as Oracle does.
#include "oci_client.h"

#include "support/qt_printers.h"

#include <QStringList>

using namespace ocitest;

namespace {

// The attributes of one select-list column. OCIAttrGet writes through an untyped pointer, so each
// field must have exactly the width of its attribute; a narrower one would let the write spill
// into its neighbour.
struct Described
{
    QString name;
    ub2 type = 0, size = 0;
    sb2 precision = 0;
    sb1 scale = 0;
    ub1 nullable = 0;
};

// Positions count from 1, and the statement must have been executed or described first. The checks
// are EXPECT and not ASSERT because a gtest ASSERT cannot be used in a function that returns a
// value, so a failed lookup still yields a Described.
Described describe(Session& s, ub4 position)
{
    Described d;
    void* param = nullptr;
    EXPECT_EQ(oci().OCIParamGet(s.stmt, OCI_HTYPE_STMT, s.err, &param, position), OCI_SUCCESS);
    OraText* name = nullptr;
    ub4 nameBytes = 0;
    // The name comes back as a pointer to memory behind the parameter descriptor, together with
    // its length in bytes; it is not copied into a buffer of the caller.
    oci().OCIAttrGet(param, OCI_DTYPE_PARAM, &name, &nameBytes, OCI_ATTR_NAME, s.err);
    // This session's text is UTF-16, so the byte length is halved to get code units: LABEL comes
    // as 10 bytes and 5 units. The conversion also copies the name, which must happen before the
    // descriptor is freed below.
    d.name = QString::fromUtf16(reinterpret_cast<const char16_t*>(name), static_cast<int>(nameBytes / 2));
    oci().OCIAttrGet(param, OCI_DTYPE_PARAM, &d.type, nullptr, OCI_ATTR_DATA_TYPE, s.err);
    oci().OCIAttrGet(param, OCI_DTYPE_PARAM, &d.size, nullptr, OCI_ATTR_DATA_SIZE, s.err);
    oci().OCIAttrGet(param, OCI_DTYPE_PARAM, &d.precision, nullptr, OCI_ATTR_PRECISION, s.err);
    oci().OCIAttrGet(param, OCI_DTYPE_PARAM, &d.scale, nullptr, OCI_ATTR_SCALE, s.err);
    oci().OCIAttrGet(param, OCI_DTYPE_PARAM, &d.nullable, nullptr, OCI_ATTR_IS_NULL, s.err);
    EXPECT_EQ(oci().OCIDescriptorFree(param, OCI_DTYPE_PARAM), OCI_SUCCESS);
    return d;
}

// The columns stand in the same order as the entries of kColumns, so a column added here needs its
// entry there at the same place. Only whole is NOT NULL, which the nullable check relies on, and
// the single row is what the row counts further down expect.
const char* const kTable =
    "CREATE TABLE kinds (amount NUMBER(10,2), qty NUMBER(5), num NUMBER, whole INTEGER NOT NULL,"
    " label VARCHAR2(40), code CHAR(5), born DATE, seen TIMESTAMP,"
    " zoned TIMESTAMP WITH TIME ZONE, tag RAW(16), ratio BINARY_DOUBLE, small BINARY_FLOAT, notes CLOB,"
    " dbl DOUBLE PRECISION, rl REAL, fl FLOAT);"
    "INSERT INTO kinds VALUES (1.5, 2, 3, 4, 'a', 'c', '2023-12-31 23:59:59',"
    " '2023-12-31 23:59:59.000000', '2023-12-31 23:59:59.000000 +01:00', x'0AFF', 0.5, 0.25, 'n', 1.5, 2.5, 3.5);";

// Nullability is left out here and checked separately for two columns.
struct Expected
{
    const char* name;
    ub2 type, size;
    sb2 precision;
    sb1 scale;
};

// A scale of -127 marks a number without a fixed scale: NUM has precision 0 and scale -127, while
// NUMBER(5) has precision 5 and scale 0. INTEGER is described as NUMBER(38,0), and every NUMBER
// has size 22 whatever its precision.
const Expected kColumns[] = {
    {"AMOUNT", 2, 22, 10, 2}, {"QTY", 2, 22, 5, 0},   {"NUM", 2, 22, 0, -127},   {"WHOLE", 2, 22, 38, 0},
    {"LABEL", 1, 40, 0, 0},   {"CODE", 96, 5, 0, 0},     {"BORN", 12, 7, 0, 0},
    {"SEEN", 187, 11, 0, 6},  {"ZONED", 188, 13, 0, 6}, {"TAG", 23, 16, 0, 0},   {"RATIO", 101, 8, 0, 0},
    {"SMALL", 100, 4, 0, 0},  {"NOTES", 112, 4000, 0, 0},
    // Oracle's FLOAT types are NUMBERs of binary precision.
    {"DBL", 2, 22, 126, -127}, {"RL", 2, 22, 63, -127}, {"FL", 2, 22, 126, -127},
};

// A failed ASSERT leaves only this helper and not the test that called it, so the caller's later
// checks still run.
void expectColumns(Session& s)
{
    ASSERT_EQ(s.stmtAttr(OCI_ATTR_PARAM_COUNT), std::size(kColumns));
    for (ub4 i = 0; i < std::size(kColumns); ++i) {
        const Expected& e = kColumns[i];
        // The table counts from 0 and OCI from 1, so AMOUNT at index 0 is position 1.
        Described d = describe(s, i + 1);
        EXPECT_EQ(d.name, e.name);
        EXPECT_EQ(d.type, e.type) << e.name;
        EXPECT_EQ(d.size, e.size) << e.name;
        EXPECT_EQ(d.precision, e.precision) << e.name;
        EXPECT_EQ(d.scale, e.scale) << e.name;
    }
}

} // namespace

TEST(OciDescribe, DeclaredTypesAfterExecute)
{
    Session s(kTable);
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.run("SELECT * FROM kinds", OCI_DEFAULT, 0), OCI_SUCCESS) << s.error().toStdString();
    expectColumns(s);
    // Position 4 is WHOLE, declared NOT NULL, and position 5 is LABEL, which has no such
    // constraint.
    EXPECT_EQ(describe(s, 4).nullable, 0);
    EXPECT_EQ(describe(s, 5).nullable, 1);
}

TEST(OciDescribe, DescribeOnlyModeGivesTheSameWithoutRunning)
{
    Session s(kTable);
    ASSERT_TRUE(s.open());
    // The same expectations as after a real execute must hold here, so the description cannot
    // depend on having run the query.
    ASSERT_EQ(s.run("SELECT * FROM kinds", OCI_DESCRIBE_ONLY, 1), OCI_SUCCESS) << s.error().toStdString();
    expectColumns(s);
    // Nothing can be fetched from a statement that was only described.
    EXPECT_EQ(oci().OCIStmtFetch2(s.stmt, s.err, 1, OCI_FETCH_NEXT, 0, OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(s.error(), "ORA-24338: statement handle not executed");
}

TEST(OciDescribe, QuotedAndUnquotedNamesOfTheBoundColumns)
{
    Session s(kTable);
    ASSERT_TRUE(s.open());
    // Quoting LABEL in upper case names the same column as the unquoted label of the table, so the
    // declared types must be found for both spellings: VARCHAR2 for the first, precision 10 for
    // the second.
    ASSERT_EQ(s.run("SELECT \"LABEL\",Amount FROM KINDS", OCI_DESCRIBE_ONLY, 1), OCI_SUCCESS)
        << s.error().toStdString();
    EXPECT_EQ(s.stmtAttr(OCI_ATTR_PARAM_COUNT), 2u);
    EXPECT_EQ(describe(s, 1).type, 1);
    EXPECT_EQ(describe(s, 2).precision, 10);
}

TEST(OciDescribe, ComputedColumnsTakeTheTypeOfTheirValues)
{
    Session s(kTable);
    ASSERT_TRUE(s.open());
    // SQLite accepts label and amount beside count(*) without a GROUP BY, and the aggregate makes
    // this exactly one row.
    ASSERT_EQ(s.run("SELECT count(*), label || 'x' AS joined, amount * 2, NULL AS missing FROM kinds", OCI_DEFAULT, 0),
              OCI_SUCCESS) << s.error().toStdString();
    // These columns have no declared type. The count is a number without fixed scale, the
    // concatenation a VARCHAR2 of the full 4,000 bytes, and a bare NULL is described as VARCHAR2
    // too.
    Described count = describe(s, 1), joined = describe(s, 2), twice = describe(s, 3), nothing = describe(s, 4);
    EXPECT_EQ(count.name, "COUNT(*)");
    EXPECT_EQ(count.type, 2);
    EXPECT_EQ(count.scale, -127);
    EXPECT_EQ(joined.name, "JOINED");
    EXPECT_EQ(joined.type, 1);
    EXPECT_EQ(joined.size, 4000);
    EXPECT_EQ(twice.type, 2);
    EXPECT_EQ(nothing.type, 1);
    // The row looked at for the types is still fetched.
    double v = 0;
    OCIDefine* def = nullptr;
    ASSERT_EQ(oci().OCIDefineByPos(s.stmt, &def, s.err, 1, &v, 8, SQLT_BDOUBLE, nullptr, nullptr, nullptr, 0),
              OCI_SUCCESS);
    // Five rows are asked for and one exists, so OCI_NO_DATA arrives together with that row: one
    // row is counted as fetched, and v holds 1.0, the count of the single row in kinds.
    EXPECT_EQ(oci().OCIStmtFetch2(s.stmt, s.err, 5, OCI_FETCH_NEXT, 0, OCI_DEFAULT), OCI_NO_DATA);
    EXPECT_EQ(s.stmtAttr(OCI_ATTR_ROWS_FETCHED), 1u);
    EXPECT_EQ(v, 1.0);
}

TEST(OciDescribe, PositionsOutsideTheSelectListAreRefused)
{
    Session s(kTable);
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.run("SELECT label FROM kinds", OCI_DEFAULT, 0), OCI_SUCCESS);
    void* param = nullptr;
    // The list has one item, so 2 is the first position past its end and 0 the one before its
    // start.
    EXPECT_EQ(oci().OCIParamGet(s.stmt, OCI_HTYPE_STMT, s.err, &param, 2), OCI_ERROR);
    EXPECT_EQ(oci().OCIParamGet(s.stmt, OCI_HTYPE_STMT, s.err, &param, 0), OCI_ERROR);
}

TEST(OciDescribe, DmlHasNoSelectList)
{
    Session s(kTable);
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.run("DELETE FROM kinds"), OCI_SUCCESS);
    EXPECT_EQ(s.stmtAttr(OCI_ATTR_PARAM_COUNT), 0u);
    // The statement type is a two-byte attribute, so the variable has to be a ub2.
    ub2 type = 0;
    oci().OCIAttrGet(s.stmt, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, s.err);
    EXPECT_EQ(type, OCI_STMT_DELETE);
}

// The prepare accepts each of these texts, even blanks and misspelt keywords; the error is
// reported by the execute. Only a text of length zero is turned away at the prepare.
TEST(OciDescribe, SqlErrorsComeFromTheExecute)
{
    struct Case { const char* sql; const char* error; };
    const Case cases[] = {
        {"SELECT nope FROM kinds", "ORA-00904: \"NOPE\": invalid identifier"},
        {"SELECT * FROM nowhere", "ORA-00942: table or view does not exist"},
        {"SELEC 1", "ORA-00900: invalid SQL statement"},
        {"SELECT 1 FROM dual; SELECT 2 FROM dual", "ORA-00933: SQL command not properly ended"},
        {"   ", "ORA-00900: invalid SQL statement"},
        {"BEGIN NULL; END;", "ORA-00900: invalid SQL statement"},
    };
    Session s(kTable);
    ASSERT_TRUE(s.open());
    for (const Case& c : cases) {
        ASSERT_EQ(s.prepare(c.sql), OCI_SUCCESS) << c.sql;
        EXPECT_EQ(oci().OCIStmtExecute(s.svc, s.stmt, s.err, 0, 0, nullptr, nullptr, 0), OCI_ERROR) << c.sql;
        // Only the beginning of the message is compared, so further text after it does not fail
        // the case.
        EXPECT_TRUE(s.error().startsWith(c.error)) << c.sql << ": " << s.error().toStdString();
    }
    // An empty statement cannot be prepared.
    EXPECT_EQ(s.prepare(""), OCI_ERROR);
    EXPECT_EQ(s.error(), "ORA-24373: invalid length specified for statement");
}

TEST(OciDescribe, NamesResolveAsInOracle)
{
    struct Case { const char* guards; const char* sql; const char* error; }; // error "": runs
    // SQLite by itself may take a double-quoted name that matches no column as a string. In the
    // DELETE on "ghost" that would turn a bad name into a comparison that runs quietly, so these
    // cases demand ORA-00904 instead.
    const Case cases[] = {
        {"unquoted names fold to upper case", "SELECT label, Amount FROM KINDS", ""},
        {"a quoted upper-case name matches an unquoted column", "SELECT \"LABEL\" FROM kinds", ""},
        {"a quoted lower-case name is not an unquoted column", "SELECT \"label\" FROM kinds",
         "ORA-00904: \"label\": invalid identifier"},
        {"a quoted column matches exactly", "SELECT \"id\", \"Name\", plain, \"PLAIN\" FROM \"Mixed\"", ""},
        {"an unquoted name is not a quoted lower-case column", "SELECT id FROM \"Mixed\"",
         "ORA-00904: \"ID\": invalid identifier"},
        {"nor is a quoted name in other case", "SELECT \"name\" FROM \"Mixed\"",
         "ORA-00904: \"name\": invalid identifier"},
        {"a quoted table matches exactly", "SELECT \"id\" FROM mixed", "ORA-00942: table or view does not exist"},
        {"in a WHERE clause", "DELETE FROM \"Mixed\" WHERE id = 1", "ORA-00904: \"ID\": invalid identifier"},
        {"in an INSERT column list", "INSERT INTO kinds (\"label\", whole) VALUES ('a', 1)",
         "ORA-00904: \"label\": invalid identifier"},
        {"in an UPDATE", "UPDATE \"Mixed\" SET \"id\" = 2 WHERE \"Name\" = 'x'", ""},
        {"a double-quoted name that is no column is no string", "DELETE FROM kinds WHERE ((\"ghost\"=1))",
         "ORA-00904: \"ghost\": invalid identifier"},
        {"nor in a select list", "SELECT \"ghost\" FROM dual", "ORA-00904: \"ghost\": invalid identifier"},
        {"an unknown unquoted name is shown upper-cased", "SELECT label, Ghost FROM kinds",
         "ORA-00904: \"GHOST\": invalid identifier"},
        {"with its qualifier", "SELECT k.ghost FROM kinds k", "ORA-00904: \"K\".\"GHOST\": invalid identifier"},
        {"an unknown quoted name among unquoted ones as written", "SELECT label, \"Ghost\" FROM kinds",
         "ORA-00904: \"Ghost\": invalid identifier"},
        {"an unknown column of an INSERT", "INSERT INTO kinds (whole, ghost) VALUES (1, 2)",
         "ORA-00904: \"GHOST\": invalid identifier"},
        {"an unknown column of an UPDATE", "UPDATE kinds SET ghost = 1",
         "ORA-00904: \"GHOST\": invalid identifier"},
        {"an alias is named freely", "SELECT label AS \"label\" FROM kinds", ""},
        {"functions are no columns", "SELECT TO_DATE('20240101', 'YYYYMMDD') FROM dual", ""},
    };
    // The second table has the spellings that matter: a quoted lower-case name, a quoted
    // mixed-case name, and an unquoted one that must answer to PLAIN.
    Session s(QString(kTable) + "CREATE TABLE \"Mixed\" (\"id\" INTEGER, \"Name\" VARCHAR2(10), plain INTEGER);");
    ASSERT_TRUE(s.open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guards);
        ASSERT_EQ(s.prepare(c.sql), OCI_SUCCESS) << c.sql;
        // Every query among the cases begins with SELECT in capitals, which is what picks 0
        // iterations; the INSERT, UPDATE and DELETE cases get 1.
        const bool query = QString(c.sql).startsWith("SELECT");
        const sword r = oci().OCIStmtExecute(s.svc, s.stmt, s.err, query ? 0 : 1, 0, nullptr, nullptr, 0);
        if (*c.error) {
            EXPECT_EQ(r, OCI_ERROR) << c.sql;
            EXPECT_TRUE(s.error().startsWith(c.error)) << c.sql << ": " << s.error().toStdString();
        } else {
            EXPECT_EQ(r, OCI_SUCCESS) << c.sql << ": " << s.error().toStdString();
        }
    }
    // Nothing was deleted by a name taken for a string.
    EXPECT_EQ(s.shell("SELECT count(*) FROM kinds"), "1");
}

// Each case compares the whole list of names, so a missing, extra or misplaced column fails as
// well as a misspelt one.
TEST(OciDescribe, ColumnNamesAsOracleDescribesThem)
{
    struct Case { const char* guards; const char* sql; QStringList names; };
    // The text of an expression loses its blanks and is upper-cased even inside string literals:
    // 'a b' || label becomes 'AB'||LABEL. Double-quoted names in it are kept as written, as in
    // MAX("Name").
    const Case cases[] = {
        {"unquoted columns in upper case", "SELECT label, Amount FROM kinds", {"LABEL", "AMOUNT"}},
        {"a quoted name of an unquoted column", "SELECT \"LABEL\" FROM kinds", {"LABEL"}},
        {"quoted columns keep their case", "SELECT \"id\", \"Name\", plain FROM \"Mixed\"", {"id", "Name", "PLAIN"}},
        {"a star gives the names the columns were created with", "SELECT * FROM \"Mixed\"", {"id", "Name", "PLAIN"}},
        {"qualified names", "SELECT k.label, m.\"Name\" FROM kinds k, \"Mixed\" m", {"LABEL", "Name"}},
        {"unquoted aliases in upper case", "SELECT label AS x, label y, 1 z FROM kinds", {"X", "Y", "Z"}},
        {"quoted aliases as written", "SELECT label AS \"x\", label \"My Label\", 1 \"Grüße\" FROM kinds",
         {"x", "My Label", "Grüße"}},
        {"an alias of a quoted column", "SELECT \"id\" AS ident FROM \"Mixed\"", {"IDENT"}},
        {"expressions by their text upper-cased without blanks",
         "SELECT count( * ), amount * 2, 'a b' || label, qty+1 FROM kinds",
         {"COUNT(*)", "AMOUNT*2", "'AB'||LABEL", "QTY+1"}},
        {"quoted names in an expression keep theirs", "SELECT max( \"Name\" ) FROM \"Mixed\"", {"MAX(\"Name\")"}},
        {"a CASE expression", "SELECT CASE WHEN qty > 1 THEN 'big' ELSE 'small' END FROM kinds",
         {"CASEWHENQTY>1THEN'BIG'ELSE'SMALL'END"}},
        {"a star among other items", "SELECT 1 AS \"one\", m.*, plain AS p FROM \"Mixed\" m",
         {"one", "id", "Name", "PLAIN", "P"}},
        {"a subquery's column", "SELECT v FROM (SELECT label AS v FROM kinds)", {"V"}},
        {"a view's columns by its aliases", "SELECT * FROM named", {"lbl", "TWICE", "LABEL"}},
        {"a star over a subquery", "SELECT * FROM (SELECT label AS \"v\", count(*) FROM kinds)", {"v", "COUNT(*)"}},
        {"a compound query by its first part", "SELECT label FROM kinds UNION ALL SELECT \"Name\" FROM \"Mixed\"",
         {"LABEL"}},
        {"after DISTINCT", "SELECT DISTINCT label AS l FROM kinds", {"L"}},
        {"the query of a WITH clause", "WITH w AS (SELECT label AS \"inner\" FROM kinds) SELECT \"inner\", 2 FROM w",
         {"inner", "2"}},
        {"values from dual", "SELECT 1, 'x', NULL FROM dual", {"1", "'X'", "NULL"}},
    };
    // The view mixes a quoted alias, an unquoted alias and a plain column, so a star over it must
    // give lbl, TWICE and LABEL.
    Session s(QString(kTable) + "CREATE TABLE \"Mixed\" (\"id\" INTEGER, \"Name\" VARCHAR2(10), plain INTEGER);"
                                "INSERT INTO \"Mixed\" VALUES (1, 'a', 2);"
                                "CREATE VIEW named AS SELECT label AS \"lbl\", amount * 2 AS twice, label FROM kinds;");
    ASSERT_TRUE(s.open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guards);
        // Both modes must agree on the names, whether the statement was run or only described.
        for (ub4 mode : {OCI_DEFAULT, OCI_DESCRIBE_ONLY}) {
            ASSERT_EQ(s.run(QString::fromUtf8(c.sql), mode, 0), OCI_SUCCESS)
                << c.sql << ": " << s.error().toStdString();
            QStringList names;
            // The count is read from the statement and not from the expected list, so surplus
            // columns show up in the comparison.
            for (ub4 i = 1; i <= s.stmtAttr(OCI_ATTR_PARAM_COUNT); ++i)
                names << describe(s, i).name;
            EXPECT_EQ(names, c.names) << c.sql;
        }
    }
}
