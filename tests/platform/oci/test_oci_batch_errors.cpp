// Array DML with batch errors: the rejected rows with their offsets and
// texts, the rows that went in, and the same block without batch errors.
#include "oci_client.h"

#include <cstring>
#include <vector>

using namespace ocitest;

namespace {

const char* const kTable = "CREATE TABLE u (id INTEGER PRIMARY KEY, name VARCHAR2(20) NOT NULL);"
                           "INSERT INTO u VALUES (2, 'old two'), (4, 'old four');";

// Binds ids and names (NULL where name is null) for an INSERT of `rows` rows.
struct Block
{
    explicit Block(const std::vector<std::pair<int, const char16_t*>>& rows)
    {
        for (auto& r : rows) {
            ids.push_back(r.first);
            Name n{};
            if (r.second) {
                n.length = static_cast<ub4>(std::char_traits<char16_t>::length(r.second) * 2);
                std::memcpy(n.text, r.second, n.length);
            } else {
                n.indicator = -1;
            }
            names.push_back(n);
        }
    }
    void bind(Session& s)
    {
        OCIBind* b = nullptr;
        ASSERT_EQ(oci().OCIBindByPos2(s.stmt, &b, s.err, 1, ids.data(), 4, SQLT_INT, nullptr, nullptr, nullptr, 0,
                                      nullptr, 0), OCI_SUCCESS);
        b = nullptr;
        ASSERT_EQ(oci().OCIBindByPos2(s.stmt, &b, s.err, 2, names[0].text, sizeof names[0].text, SQLT_CHR,
                                      &names[0].indicator, &names[0].length, nullptr, 0, nullptr, 0), OCI_SUCCESS);
        ASSERT_EQ(oci().OCIBindArrayOfStruct(b, s.err, sizeof(Name), sizeof(Name), sizeof(Name), 0), OCI_SUCCESS);
    }
    struct Name
    {
        char16_t text[20];
        ub4 length = 0;
        sb2 indicator = 0;
    };
    std::vector<int32_t> ids;
    std::vector<Name> names;
};

struct RowError
{
    ub4 offset;
    QString text;
};

std::vector<RowError> rowErrors(Session& s)
{
    std::vector<RowError> out;
    OCIError* rowErr = nullptr;
    oci().OCIHandleAlloc(s.env, reinterpret_cast<void**>(&rowErr), OCI_HTYPE_ERROR, 0, nullptr);
    const ub4 count = s.stmtAttr(OCI_ATTR_NUM_DML_ERRORS);
    for (ub4 i = 0; i < count; ++i) {
        void* target = rowErr;
        EXPECT_EQ(oci().OCIParamGet(s.err, OCI_HTYPE_ERROR, s.err, &target, i), OCI_SUCCESS);
        ub4 offset = 99;
        oci().OCIAttrGet(rowErr, OCI_HTYPE_ERROR, &offset, nullptr, OCI_ATTR_DML_ROW_OFFSET, s.err);
        out.push_back({offset, errorText(rowErr, OCI_HTYPE_ERROR)});
    }
    oci().OCIHandleFree(rowErr, OCI_HTYPE_ERROR);
    return out;
}

const std::vector<std::pair<int, const char16_t*>> kRows = {
    {1, u"one"}, {2, u"two"}, {3, u"three"}, {4, u"four"}, {5, nullptr}, {6, u"six"}};

} // namespace

TEST(OciBatchErrors, RejectedRowsWithTheirOffsetsAndTheOthersGoIn)
{
    Session s(kTable);
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.prepare("INSERT INTO u VALUES (:1, :2)"), OCI_SUCCESS);
    Block block(kRows);
    block.bind(s);
    ASSERT_EQ(oci().OCIStmtExecute(s.svc, s.stmt, s.err, 6, 0, nullptr, nullptr, OCI_BATCH_ERRORS),
              OCI_SUCCESS_WITH_INFO);
    EXPECT_EQ(s.error(), "ORA-24381: error(s) in array DML");
    EXPECT_EQ(s.stmtAttr(OCI_ATTR_NUM_DML_ERRORS), 3u);
    EXPECT_EQ(s.stmtAttr(OCI_ATTR_ROW_COUNT), 3u);
    std::vector<RowError> errors = rowErrors(s);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].offset, 1u);
    EXPECT_EQ(errors[0].text, "ORA-00001: unique constraint (u.id) violated");
    EXPECT_EQ(errors[1].offset, 3u);
    EXPECT_EQ(errors[2].offset, 4u);
    EXPECT_EQ(errors[2].text, "ORA-01400: cannot insert NULL into (u.name)");
    ASSERT_EQ(oci().OCITransCommit(s.svc, s.err, OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(s.shell("SELECT id, name FROM u ORDER BY id"),
              "1|one\n2|old two\n3|three\n4|old four\n6|six");
}

TEST(OciBatchErrors, OffsetsCountFromTheFirstRowOfTheArray)
{
    Session s(kTable);
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.prepare("INSERT INTO u VALUES (:1, :2)"), OCI_SUCCESS);
    Block block(kRows);
    block.bind(s);
    // Rows 2 to 4 of the arrays: ids 3, 4, 5.
    ASSERT_EQ(oci().OCIStmtExecute(s.svc, s.stmt, s.err, 3, 2, nullptr, nullptr, OCI_BATCH_ERRORS),
              OCI_SUCCESS_WITH_INFO);
    std::vector<RowError> errors = rowErrors(s);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].offset, 3u);
    EXPECT_EQ(errors[1].offset, 4u);
}

TEST(OciBatchErrors, WithoutBatchErrorsTheArrayStopsAtTheFirstBadRow)
{
    Session s(kTable);
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.prepare("INSERT INTO u VALUES (:1, :2)"), OCI_SUCCESS);
    Block block(kRows);
    block.bind(s);
    ASSERT_EQ(oci().OCIStmtExecute(s.svc, s.stmt, s.err, 6, 0, nullptr, nullptr, OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(s.error(), "ORA-00001: unique constraint (u.id) violated");
    EXPECT_EQ(s.stmtAttr(OCI_ATTR_ROW_COUNT), 1u);
    // The row before the bad one is in the open transaction, not committed.
    EXPECT_EQ(s.shell("SELECT count(*) FROM u"), "2");
    ASSERT_EQ(oci().OCITransCommit(s.svc, s.err, OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(s.shell("SELECT group_concat(id) FROM u"), "1,2,4");
}

TEST(OciBatchErrors, CommitOnSuccessCommitsOnlyASuccess)
{
    Session s(kTable);
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.prepare("INSERT INTO u VALUES (:1, :2)"), OCI_SUCCESS);
    Block good({{7, u"seven"}});
    good.bind(s);
    ASSERT_EQ(oci().OCIStmtExecute(s.svc, s.stmt, s.err, 1, 0, nullptr, nullptr, OCI_COMMIT_ON_SUCCESS), OCI_SUCCESS);
    EXPECT_EQ(s.shell("SELECT name FROM u WHERE id = 7"), "seven");

    ASSERT_EQ(s.prepare("INSERT INTO u VALUES (:1, :2)"), OCI_SUCCESS);
    Block bad({{8, u"eight"}, {2, u"again"}});
    bad.bind(s);
    ASSERT_EQ(oci().OCIStmtExecute(s.svc, s.stmt, s.err, 2, 0, nullptr, nullptr, OCI_COMMIT_ON_SUCCESS), OCI_ERROR);
    EXPECT_EQ(s.shell("SELECT count(*) FROM u WHERE id = 8"), "0");
    ASSERT_EQ(oci().OCITransRollback(s.svc, s.err, OCI_DEFAULT), OCI_SUCCESS);
    s.close();
    EXPECT_EQ(s.shell("SELECT group_concat(id) FROM u"), "2,4,7");
}

TEST(OciBatchErrors, WholeFailureIsAnErrorNotRowErrors)
{
    Session s(kTable);
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.prepare("INSERT INTO nowhere VALUES (:1, :2)"), OCI_SUCCESS);
    Block block(kRows);
    block.bind(s);
    ASSERT_EQ(oci().OCIStmtExecute(s.svc, s.stmt, s.err, 6, 0, nullptr, nullptr, OCI_BATCH_ERRORS), OCI_ERROR);
    EXPECT_EQ(s.error(), "ORA-00942: table or view does not exist");
}

namespace {

// Executes `sql` with :1 bound to text (UTF-16) or, when text is null, to the number.
sword executeWith(Session& s, const QString& sql, const char* text, double number = 0)
{
    if (s.prepare(sql) != OCI_SUCCESS)
        return OCI_ERROR;
    QString value = QString::fromUtf8(text ? text : "");
    ub4 length = text ? static_cast<ub4>(value.size() * 2) : 8;
    OCIBind* b = nullptr;
    if (text)
        oci().OCIBindByPos2(s.stmt, &b, s.err, 1, const_cast<ushort*>(value.utf16()), value.size() * 2 + 2, SQLT_CHR,
                            nullptr, &length, nullptr, 0, nullptr, 0);
    else
        oci().OCIBindByPos2(s.stmt, &b, s.err, 1, &number, 8, SQLT_BDOUBLE, nullptr, &length, nullptr, 0, nullptr, 0);
    return oci().OCIStmtExecute(s.svc, s.stmt, s.err, 1, 0, nullptr, nullptr, OCI_DEFAULT);
}

} // namespace

TEST(OciBatchErrors, BoundValuesOracleWouldRefuseAreRefused)
{
    Session s("CREATE TABLE c (name VARCHAR2(5), tag RAW(2), amount NUMBER(4,2), n NVARCHAR2(3), free TEXT,"
              " born DATE, ratio BINARY_DOUBLE);");
    ASSERT_TRUE(s.open());
    struct Case { const char* column; const char* text; double number; const char* error; };
    const Case cases[] = {
        {"name", "abcde", 0, nullptr},
        {"name", "abcdef", 0, "ORA-12899: value too large for column \"c\".\"name\" (actual: 6, maximum: 5)"},
        {"name", "\xC3\xA9\xC3\xA9\xC3\xA9", 0, "ORA-12899: value too large for column \"c\".\"name\" (actual: 6, maximum: 5)"},
        {"n", "\xC3\xA9\xC3\xA9\xC3\xA9", 0, nullptr},
        {"n", "abcd", 0, "ORA-12899: value too large for column \"c\".\"n\" (actual: 4, maximum: 3)"},
        {"tag", "0aFF", 0, nullptr},
        {"tag", "0A0B0C", 0, "ORA-12899: value too large for column \"c\".\"tag\" (actual: 3, maximum: 2)"},
        {"tag", "0G", 0, "ORA-01465: invalid hex number"},
        {"amount", "12.5", 0, nullptr},
        {"amount", nullptr, 99.99, nullptr},
        {"amount", "12,5", 0, "ORA-01722: invalid number"},
        {"amount", nullptr, 100, "ORA-01438: value larger than specified precision allowed for this column"},
        {"amount", "100", 0, "ORA-01438: value larger than specified precision allowed for this column"},
        {"ratio", "x", 0, "ORA-01722: invalid number"},
        {"ratio", "inf", 0, "ORA-01722: invalid number"},
        {"free", "any length at all", 0, nullptr},
        {"born", "2023-12-31 23:59:59", 0, nullptr},
        {"born", "31.12.2023", 0, "ORA-01861: literal does not match format string"},
        {"born", nullptr, 20231231, "ORA-00932: inconsistent datatypes"},
    };
    for (const Case& c : cases) {
        const QString sql = QString("INSERT INTO c (%1) VALUES (:1)").arg(c.column);
        sword rc = executeWith(s, sql, c.text, c.number);
        const std::string what = std::string(c.column) + " " + (c.text ? c.text : "number");
        if (c.error) {
            EXPECT_EQ(rc, OCI_ERROR) << what;
            EXPECT_EQ(s.error().toStdString(), c.error) << what;
        } else {
            EXPECT_EQ(rc, OCI_SUCCESS) << what << ": " << s.error().toStdString();
        }
    }
    // The same checks for UPDATE ... SET, and for a table made through the library.
    EXPECT_EQ(executeWith(s, "UPDATE c SET name = :1 WHERE name = 'abcde'", "toolong"), OCI_ERROR);
    EXPECT_EQ(s.error(), "ORA-12899: value too large for column \"c\".\"name\" (actual: 7, maximum: 5)");
    ASSERT_EQ(s.run("CREATE TABLE later (v VARCHAR2(2))"), OCI_SUCCESS);
    EXPECT_EQ(executeWith(s, "INSERT INTO later VALUES (:1)", "abc"), OCI_ERROR);
    // Hexadecimal text into RAW is stored as its bytes.
    ASSERT_EQ(oci().OCITransCommit(s.svc, s.err, OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(s.shell("SELECT typeof(tag), hex(tag) FROM c WHERE tag IS NOT NULL"), "blob|0AFF");
    EXPECT_EQ(s.shell("SELECT typeof(amount), amount FROM c WHERE amount IS NOT NULL ORDER BY amount"),
              "real|12.5\nreal|99.99");
}

TEST(OciBatchErrors, TooLongValuesAreRowErrors)
{
    Session s("CREATE TABLE u (id INTEGER PRIMARY KEY, name VARCHAR2(4) NOT NULL);");
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.prepare("INSERT INTO u VALUES (:1, :2)"), OCI_SUCCESS);
    Block block({{1, u"abcd"}, {2, u"abcde"}, {3, u"ab"}});
    block.bind(s);
    ASSERT_EQ(oci().OCIStmtExecute(s.svc, s.stmt, s.err, 3, 0, nullptr, nullptr, OCI_BATCH_ERRORS),
              OCI_SUCCESS_WITH_INFO);
    std::vector<RowError> errors = rowErrors(s);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].offset, 1u);
    EXPECT_EQ(errors[0].text, "ORA-12899: value too large for column \"u\".\"name\" (actual: 5, maximum: 4)");
}

TEST(OciBatchErrors, BoundNumbersAreRoundedToTheScale)
{
    Session s("CREATE TABLE r (k INTEGER, cents NUMBER(4,2), whole NUMBER(5), hundreds NUMBER(6,-2), free NUMBER);");
    ASSERT_TRUE(s.open());
    struct Case { const char* column; const char* text; double number; const char* stored; };
    const Case cases[] = {
        {"cents", nullptr, 1.005, "1.01"},    {"cents", nullptr, -1.005, "-1.01"}, {"cents", nullptr, 99.994, "99.99"},
        {"cents", "2.345", 0, "2.35"},         {"whole", nullptr, 2.5, "3"},         {"whole", "7", 0, "7"},
        {"hundreds", nullptr, 1250, "1300"}, {"free", nullptr, 1.23456789, "1.23456789"},
    };
    int k = 0;
    for (const Case& c : cases) {
        ++k;
        const QString sql = QString("INSERT INTO r (k, %1) VALUES (%2, :1)").arg(c.column).arg(k);
        ASSERT_EQ(executeWith(s, sql, c.text, c.number), OCI_SUCCESS) << c.column << ": " << s.error().toStdString();
    }
    EXPECT_EQ(executeWith(s, "INSERT INTO r (cents) VALUES (:1)", nullptr, 99.995), OCI_ERROR);
    EXPECT_EQ(s.error(), "ORA-01438: value larger than specified precision allowed for this column");
    ASSERT_EQ(oci().OCITransCommit(s.svc, s.err, OCI_DEFAULT), OCI_SUCCESS);
    k = 0;
    for (const Case& c : cases) {
        ++k;
        EXPECT_EQ(s.shell(QString("SELECT %1 FROM r WHERE k = %2").arg(c.column).arg(k)).toStdString(), c.stored)
            << c.column;
    }
}
