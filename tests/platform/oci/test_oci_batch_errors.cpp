// Array DML with batch errors: the rejected rows with their offsets and
// texts, the rows that went in, and the same block without batch errors.
#include "oci_client.h"

#include <cstring>
#include <vector>

using namespace ocitest;

namespace {

// Inserts small arrays into a table that already holds ids 2 and 4 and checks which rows are
// rejected, with which offset and text, and what is in the file afterwards. A test opens a
// Session, prepares the INSERT, binds a Block and executes it, and rowErrors() then collects the
// rejected rows. The Block must stay alive until the execute, because binding hands over addresses
// and not values. Results are read from outside through the shell, so a commit decides what it
// sees.
const char* const kTable = "CREATE TABLE u (id INTEGER PRIMARY KEY, name VARCHAR2(20) NOT NULL);"
                           "INSERT INTO u VALUES (2, 'old two'), (4, 'old four');";

// Binds ids and names (NULL where name is null) for an INSERT of `rows` rows.
struct Block
{
    // Copies the rows into the layout that bind() describes. A name may have at most 20 UTF-16
    // units, the size of its slot.
    explicit Block(const std::vector<std::pair<int, const char16_t*>>& rows)
    {
        for (auto& r : rows) {
            ids.push_back(r.first);
            Name n{};
            if (r.second) {
                // The length is in bytes, so "three" gives 5 * 2 = 10. The text needs no
                // terminator, because SQLT_CHR goes by this length.
                n.length = static_cast<ub4>(std::char_traits<char16_t>::length(r.second) * 2);
                std::memcpy(n.text, r.second, n.length);
            } else {
                // Indicator -1 marks the value as NULL, whatever text and length hold.
                n.indicator = -1;
            }
            names.push_back(n);
        }
    }
    // Passes the addresses of the first elements. The vectors must not grow between this call and
    // the execute, or the addresses would point to freed memory.
    void bind(Session& s)
    {
        OCIBind* b = nullptr;
        // The ids lie directly one after another, so the value size of 4 bytes also serves as the
        // step and no OCIBindArrayOfStruct call is needed.
        ASSERT_EQ(oci().OCIBindByPos2(s.stmt, &b, s.err, 1, ids.data(), 4, SQLT_INT, nullptr, nullptr, nullptr, 0,
                                      nullptr, 0), OCI_SUCCESS);
        // Starting from null gives the second position a bind handle of its own; the step set
        // below must apply to the names and not to the ids.
        b = nullptr;
        ASSERT_EQ(oci().OCIBindByPos2(s.stmt, &b, s.err, 2, names[0].text, sizeof names[0].text, SQLT_CHR,
                                      &names[0].indicator, &names[0].length, nullptr, 0, nullptr, 0), OCI_SUCCESS);
        // Text, indicator and length of the next row are each sizeof(Name) bytes further on. The
        // last step is 0 because no return codes are bound.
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

// Reads the number of rejected rows from the statement, then fetches one error record after
// another into a single reused handle. An execute without rejected rows gives an empty vector.
std::vector<RowError> rowErrors(Session& s)
{
    std::vector<RowError> out;
    OCIError* rowErr = nullptr;
    oci().OCIHandleAlloc(s.env, reinterpret_cast<void**>(&rowErr), OCI_HTYPE_ERROR, 0, nullptr);
    const ub4 count = s.stmtAttr(OCI_ATTR_NUM_DML_ERRORS);
    for (ub4 i = 0; i < count; ++i) {
        // OCIParamGet takes the address of a void pointer, so the typed handle is passed through
        // this variable.
        void* target = rowErr;
        EXPECT_EQ(oci().OCIParamGet(s.err, OCI_HTYPE_ERROR, s.err, &target, i), OCI_SUCCESS);
        // 99 lies outside the arrays used here, so an offset that was not filled in fails the
        // comparison in the test.
        ub4 offset = 99;
        oci().OCIAttrGet(rowErr, OCI_HTYPE_ERROR, &offset, nullptr, OCI_ATTR_DML_ROW_OFFSET, s.err);
        out.push_back({offset, errorText(rowErr, OCI_HTYPE_ERROR)});
    }
    oci().OCIHandleFree(rowErr, OCI_HTYPE_ERROR);
    return out;
}

// Offsets 1 and 3 collide with the stored ids 2 and 4, and offset 4 has no name for a NOT NULL
// column. Offsets 0, 2 and 5 can go in.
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
    // Rejected rows do not make the call fail in this mode; it reports success with info and goes
    // on to the last row.
    ASSERT_EQ(oci().OCIStmtExecute(s.svc, s.stmt, s.err, 6, 0, nullptr, nullptr, OCI_BATCH_ERRORS),
              OCI_SUCCESS_WITH_INFO);
    EXPECT_EQ(s.error(), "ORA-24381: error(s) in array DML");
    EXPECT_EQ(s.stmtAttr(OCI_ATTR_NUM_DML_ERRORS), 3u);
    // Counts the rows that went in: 6 in the array less 3 rejected.
    EXPECT_EQ(s.stmtAttr(OCI_ATTR_ROW_COUNT), 3u);
    std::vector<RowError> errors = rowErrors(s);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].offset, 1u);
    EXPECT_EQ(errors[0].text, "ORA-00001: unique constraint (u.id) violated");
    EXPECT_EQ(errors[1].offset, 3u);
    EXPECT_EQ(errors[2].offset, 4u);
    EXPECT_EQ(errors[2].text, "ORA-01400: cannot insert NULL into (u.name)");
    ASSERT_EQ(oci().OCITransCommit(s.svc, s.err, OCI_DEFAULT), OCI_SUCCESS);
    // Ids 2 and 4 keep their old names, so a rejected row leaves the stored one unchanged.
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
    // Id 4 is the second row of this run but has index 3 in the array, and index 3 is reported. Id
    // 3 at index 2 goes in, and id 6 at index 5 is not reached.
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
    // Id 1 went in before id 2 failed, and the rows after it were not tried.
    EXPECT_EQ(s.stmtAttr(OCI_ATTR_ROW_COUNT), 1u);
    // The row before the bad one is in the open transaction, not committed.
    EXPECT_EQ(s.shell("SELECT count(*) FROM u"), "2");
    ASSERT_EQ(oci().OCITransCommit(s.svc, s.err, OCI_DEFAULT), OCI_SUCCESS);
    // The error did not undo id 1, so the commit stores it beside the two old rows.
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

    // Preparing again starts a new statement on the same handle, which then takes its addresses
    // from `bad`.
    ASSERT_EQ(s.prepare("INSERT INTO u VALUES (:1, :2)"), OCI_SUCCESS);
    Block bad({{8, u"eight"}, {2, u"again"}});
    bad.bind(s);
    // Id 8 goes in and id 2 collides, so the call as a whole fails and does not commit, not even
    // the row that went in.
    ASSERT_EQ(oci().OCIStmtExecute(s.svc, s.stmt, s.err, 2, 0, nullptr, nullptr, OCI_COMMIT_ON_SUCCESS), OCI_ERROR);
    EXPECT_EQ(s.shell("SELECT count(*) FROM u WHERE id = 8"), "0");
    ASSERT_EQ(oci().OCITransRollback(s.svc, s.err, OCI_DEFAULT), OCI_SUCCESS);
    // The shell needs only the file, so it still works after the close. Id 7 remains because the
    // first execute had committed it before the rollback.
    s.close();
    EXPECT_EQ(s.shell("SELECT group_concat(id) FROM u"), "2,4,7");
}

TEST(OciBatchErrors, WholeFailureIsAnErrorNotRowErrors)
{
    Session s(kTable);
    ASSERT_TRUE(s.open());
    // The prepare succeeds although the table does not exist; the name is looked up at the
    // execute.
    ASSERT_EQ(s.prepare("INSERT INTO nowhere VALUES (:1, :2)"), OCI_SUCCESS);
    Block block(kRows);
    block.bind(s);
    // No row can be tried without the table, so the result is OCI_ERROR and not success with info.
    ASSERT_EQ(oci().OCIStmtExecute(s.svc, s.stmt, s.err, 6, 0, nullptr, nullptr, OCI_BATCH_ERRORS), OCI_ERROR);
    EXPECT_EQ(s.error(), "ORA-00942: table or view does not exist");
}

TEST(OciBatchErrors, ValuesBeyondTheDeclaredSizeAreRejected)
{
    // The columns differ in their limit: bytes for VARCHAR2 and RAW, characters for NVARCHAR2,
    // digits for NUMBER, and none for TEXT.
    Session s("CREATE TABLE c (name VARCHAR2(5), tag RAW(2), amount NUMBER(4,2), n NVARCHAR2(3), free TEXT);");
    ASSERT_TRUE(s.open());
    struct Case { const char* sql; const char* error; };
    // A null error means the statement must succeed. Three two-byte letters take 6 bytes, too many
    // for VARCHAR2(5), but are 3 characters and fit NVARCHAR2(3). NUMBER(4,2) leaves two digits
    // before the point, so 99.99 fits and 100 does not. The UPDATE needs the row 'abcde' from the
    // first case, so the order matters.
    const Case cases[] = {
        {"INSERT INTO c (name) VALUES ('abcde')", nullptr},
        {"INSERT INTO c (name) VALUES ('abcdef')",
         "ORA-12899: value too large for column \"c\".\"name\" (actual: 6, maximum: 5)"},
        {"INSERT INTO c (name) VALUES ('\xC3\xA9\xC3\xA9\xC3\xA9')",
         "ORA-12899: value too large for column \"c\".\"name\" (actual: 6, maximum: 5)"},
        {"INSERT INTO c (n) VALUES ('\xC3\xA9\xC3\xA9\xC3\xA9')", nullptr},
        {"INSERT INTO c (tag) VALUES (x'0102')", nullptr},
        {"INSERT INTO c (tag) VALUES (x'010203')",
         "ORA-12899: value too large for column \"c\".\"tag\" (actual: 3, maximum: 2)"},
        {"INSERT INTO c (amount) VALUES (99.99)", nullptr},
        {"INSERT INTO c (amount) VALUES (100)", "ORA-01438: value larger than specified precision allowed for this column"},
        {"INSERT INTO c (free) VALUES ('any length at all')", nullptr},
        {"UPDATE c SET name = 'toolong' WHERE name = 'abcde'",
         "ORA-12899: value too large for column \"c\".\"name\" (actual: 7, maximum: 5)"},
    };
    for (const Case& c : cases) {
        sword rc = s.run(QString::fromUtf8(c.sql));
        if (c.error) {
            EXPECT_EQ(rc, OCI_ERROR) << c.sql;
            EXPECT_EQ(s.error(), c.error) << c.sql;
        } else {
            EXPECT_EQ(rc, OCI_SUCCESS) << c.sql << ": " << s.error().toStdString();
        }
    }
    // A table made through the library gets the same checks.
    ASSERT_EQ(s.run("CREATE TABLE later (v VARCHAR2(2))"), OCI_SUCCESS);
    EXPECT_EQ(s.run("INSERT INTO later VALUES ('abc')"), OCI_ERROR);
}

TEST(OciBatchErrors, TooLongValuesAreRowErrors)
{
    Session s("CREATE TABLE u (id INTEGER PRIMARY KEY, name VARCHAR2(4) NOT NULL);");
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.prepare("INSERT INTO u VALUES (:1, :2)"), OCI_SUCCESS);
    // "abcd" fills the four bytes exactly, and "abcde" at offset 1 is one too long.
    Block block({{1, u"abcd"}, {2, u"abcde"}, {3, u"ab"}});
    block.bind(s);
    ASSERT_EQ(oci().OCIStmtExecute(s.svc, s.stmt, s.err, 3, 0, nullptr, nullptr, OCI_BATCH_ERRORS),
              OCI_SUCCESS_WITH_INFO);
    std::vector<RowError> errors = rowErrors(s);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].offset, 1u);
    // The sizes are those of the stored text: 5 bytes, although the bound UTF-16 value has 10.
    EXPECT_EQ(errors[0].text, "ORA-12899: value too large for column \"u\".\"name\" (actual: 5, maximum: 4)");
}
