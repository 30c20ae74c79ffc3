// Array binds: rows in structures with skips and in plain arrays, each
// external type, indicators, TO_DATE / TO_TIMESTAMP masks, row counts and
// the errors of binds that do not fit.
#include "oci_client.h"

#include <QDate>

#include <cstring>
#include <vector>

using namespace ocitest;

namespace {

// Binds C++ memory to placeholders, executes, and compares what reached the database with the
// values put in. Most tests follow one path: prepare, bind by position, execute() with a row
// count, then read the file through the shell, which needs a commit first. Binding passes
// addresses that are read at the execute, so the buffers must live until then. Other tests put
// literals into the SQL to check date masks, or look at row counts, error texts and a query with a
// bound value.
const char* const kTable = "CREATE TABLE p (id INTEGER, amount NUMBER, name VARCHAR2(40), tag RAW(8), born DATE);";

// Copies the text without a terminator and sets its length in bytes: "plain" gives 10. The slot
// must be large enough, since its size is not checked here.
void putText(char16_t* slot, ub4& length, const QString& text)
{
    std::memcpy(slot, text.utf16(), text.size() * 2);
    length = static_cast<ub4>(text.size() * 2);
}

// Shortens the execute call. `iterations` is the number of array rows for DML and 0 for a query;
// `offset` is the index of the first row to use.
sword execute(Session& s, ub4 iterations, ub4 mode = OCI_DEFAULT, ub4 offset = 0)
{
    return oci().OCIStmtExecute(s.svc, s.stmt, s.err, iterations, offset, nullptr, nullptr, mode);
}

} // namespace

TEST(OciBinds, RowsInStructuresWithSkips)
{
    // Values, lengths and indicators of a row lie in one structure, so the same step of
    // sizeof(Row) leads from any member to that of the next row.
    struct Row
    {
        double amount;
        int32_t id;
        char16_t name[20];
        ub4 idLength, amountLength, nameLength;
        sb2 idIndicator, amountIndicator, nameIndicator;
    };
    Session s(kTable);
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.prepare("INSERT INTO p (id, amount, name) VALUES (:1, :2, :3)"), OCI_SUCCESS);
    std::vector<Row> rows(4);
    for (int i = 0; i < 4; ++i) {
        // Zeroing sets the indicators to 0, which means not NULL, and the name lengths to 0 until
        // putText() fills them.
        rows[i] = Row{};
        rows[i].id = i + 1;
        // Multiples of 1.25 are exact in binary, so the shell prints them without rounding digits.
        rows[i].amount = (i + 1) * 1.25;
        rows[i].idLength = 4;
        rows[i].amountLength = 8;
    }
    // The quote and the line break must arrive unchanged because bound text is not part of the
    // SQL. The last character takes two UTF-16 units, so the name has 15 units and 30 bytes,
    // within the 40 of the slot.
    putText(rows[0].name, rows[0].nameLength, QString::fromUtf8("O'Brien\nline \xF0\x9F\x98\x80"));
    putText(rows[1].name, rows[1].nameLength, "plain");
    rows[2].nameLength = 0;       // empty text is NULL
    rows[3].amountIndicator = -1; // NULL by indicator
    putText(rows[3].name, rows[3].nameLength, "last");
    OCIBind* b[3] = {};
    // The addresses are those of the first row; the steps set below lead to the others.
    ASSERT_EQ(oci().OCIBindByPos2(s.stmt, &b[0], s.err, 1, &rows[0].id, 4, SQLT_INT, &rows[0].idIndicator,
                                  &rows[0].idLength, nullptr, 0, nullptr, OCI_DEFAULT), OCI_SUCCESS);
    ASSERT_EQ(oci().OCIBindByPos2(s.stmt, &b[1], s.err, 2, &rows[0].amount, 8, SQLT_BDOUBLE, &rows[0].amountIndicator,
                                  &rows[0].amountLength, nullptr, 0, nullptr, OCI_DEFAULT), OCI_SUCCESS);
    ASSERT_EQ(oci().OCIBindByPos2(s.stmt, &b[2], s.err, 3, rows[0].name, sizeof rows[0].name, SQLT_CHR,
                                  &rows[0].nameIndicator, &rows[0].nameLength, nullptr, 0, nullptr, OCI_DEFAULT),
              OCI_SUCCESS);
    // Without this call the next value would be looked for directly behind the first one, inside
    // the same row.
    for (OCIBind* bind : b)
        ASSERT_EQ(oci().OCIBindArrayOfStruct(bind, s.err, sizeof(Row), sizeof(Row), sizeof(Row), 0), OCI_SUCCESS);
    ASSERT_EQ(execute(s, 4), OCI_SUCCESS) << s.error().toStdString();
    EXPECT_EQ(s.stmtAttr(OCI_ATTR_ROW_COUNT), 4u);
    ASSERT_EQ(oci().OCITransCommit(s.svc, s.err, OCI_DEFAULT), OCI_SUCCESS);
    // quote() shows NULL and text apart and doubles the single quote. Row 4 holds the amount 5 in
    // memory, but its indicator makes the stored value NULL.
    EXPECT_EQ(s.shell("SELECT id, typeof(amount), amount, quote(name) FROM p ORDER BY id"),
              QString::fromUtf8("1|real|1.25|'O''Brien\nline \xF0\x9F\x98\x80'\n"
                                "2|real|2.5|'plain'\n"
                                "3|real|3.75|NULL\n"
                                "4|null||'last'"));
}

TEST(OciBinds, PlainArraysWithShortLengths)
{
    Session s(kTable);
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.prepare("INSERT INTO p (id, name, tag, born) VALUES (:1, :2, :3, :4)"), OCI_SUCCESS);
    // SQLT_INT takes its width from the value size, here 8 bytes.
    int64_t ids[2] = {10, 20};
    char16_t names[2][8] = {};
    // The lengths are ub2 because OCIBindByPos takes them so, where OCIBindByPos2 takes ub4. They
    // count bytes: 3 characters give 6, and 8 give 16, which fills the slot without a terminator.
    ub2 nameLengths[2] = {6, 16};
    std::memcpy(names[0], u"abc", 6);
    std::memcpy(names[1], u"abcdefgh", 16);
    unsigned char tags[2][4] = {{0x0A, 0xFF, 0, 0}, {1, 2, 3, 4}};
    // Only the first 2 bytes of the first tag count, so it is stored as 0AFF without the zeros
    // behind it.
    ub2 tagLengths[2] = {2, 4};
    // SQLT_DAT has seven bytes: century and year plus 100, month, day, then hour, minute and
    // second plus 1. So 120, 123 is 2023 and 24, 60, 60 is 23:59:59, while 1, 1, 1 is midnight.
    unsigned char dates[2][7] = {{120, 123, 12, 31, 24, 60, 60}, {119, 199, 1, 2, 1, 1, 1}};
    OCIBind* b = nullptr;
    ASSERT_EQ(oci().OCIBindByPos(s.stmt, &b, s.err, 1, ids, 8, SQLT_INT, nullptr, nullptr, nullptr, 0, nullptr, 0),
              OCI_SUCCESS);
    ASSERT_EQ(oci().OCIBindByPos(s.stmt, &b, s.err, 2, names, 16, SQLT_CHR, nullptr, nameLengths, nullptr, 0, nullptr,
                                 0), OCI_SUCCESS);
    b = nullptr;
    ASSERT_EQ(oci().OCIBindByPos(s.stmt, &b, s.err, 3, tags, 4, SQLT_BIN, nullptr, tagLengths, nullptr, 0, nullptr, 0),
              OCI_SUCCESS);
    b = nullptr;
    ASSERT_EQ(oci().OCIBindByPos(s.stmt, &b, s.err, 4, dates, 7, SQLT_DAT, nullptr, nullptr, nullptr, 0, nullptr, 0),
              OCI_SUCCESS);
    // The commit comes with the execute, so the shell can read the rows at once.
    ASSERT_EQ(execute(s, 2, OCI_COMMIT_ON_SUCCESS), OCI_SUCCESS) << s.error().toStdString();
    EXPECT_EQ(s.shell("SELECT id, name, hex(tag), born FROM p ORDER BY id"),
              "10|abc|0AFF|2023-12-31 23:59:59\n20|abcdefgh|01020304|1999-01-02 00:00:00");
}

TEST(OciBinds, OnlyNulTerminatedStringsEndAtTheirNul)
{
    struct Case {
        const char* guards;
        ub2 type;
        const char* stored; // quote(hex(name))
    };
    const Case cases[] = {
        {"SQLT_CHR is as long as its length", SQLT_CHR, "'610062'"},
        {"SQLT_AFC is as long as its length", SQLT_AFC, "'610062'"},
        {"SQLT_STR ends at the NUL", SQLT_STR, "'61'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guards);
        // A new database for each case leaves one row in the table, so the SELECT needs no
        // condition.
        Session s(kTable);
        ASSERT_TRUE(s.open());
        ASSERT_EQ(s.prepare("INSERT INTO p (id, name) VALUES (1, :1)"), OCI_SUCCESS);
        // Three units with a NUL in the middle, bound with the full 6 bytes. Stored as UTF-8 they
        // are 61 00 62, or just 61 when the NUL ends the text.
        char16_t name[3] = {u'a', 0, u'b'};
        ub2 length = 6;
        OCIBind* b = nullptr;
        ASSERT_EQ(oci().OCIBindByPos(s.stmt, &b, s.err, 1, name, 6, c.type, nullptr, &length, nullptr, 0, nullptr, 0),
                  OCI_SUCCESS);
        ASSERT_EQ(execute(s, 1, OCI_COMMIT_ON_SUCCESS), OCI_SUCCESS) << s.error().toStdString();
        // hex() shows the bytes behind the NUL, which printed text could hide.
        EXPECT_EQ(s.shell("SELECT quote(hex(name)) FROM p"), c.stored);
    }
}

TEST(OciBinds, DateAndTimestampMasks)
{
    Session s("CREATE TABLE m (k INTEGER, d DATE, ts TIMESTAMP, t DATE);");
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.run("INSERT INTO m VALUES (1, TO_DATE('20231231','YYYYMMDD'),"
                    " TO_TIMESTAMP('20231231 23:59:59','YYYYMMDD HH24:MI:SS'), TO_DATE('23:59:59','HH24:MI:SS'))",
                    OCI_COMMIT_ON_SUCCESS), OCI_SUCCESS) << s.error().toStdString();
    // A mask with only a time takes the year and month of today and day 1, so the expected date
    // has to be computed.
    QString firstOfMonth = QDate::currentDate().toString("yyyy-MM-01");
    EXPECT_EQ(s.shell("SELECT d, ts, t FROM m"),
              "2023-12-31 00:00:00|2023-12-31 23:59:59.000000|" + firstOfMonth + " 23:59:59");

    struct Case { const char* text; const char* mask; const char* error; };
    // Each text breaks one rule: month 13, 30 February, a dash where the month digits should
    // start, hour 24, and a letter left over after the mask has ended.
    const Case bad[] = {
        {"20231301", "YYYYMMDD", "ORA-01843: not a valid month"},
        {"20230230", "YYYYMMDD", "ORA-01847: day of month must be between 1 and last day of month"},
        {"2023-12-31", "YYYYMMDD", "ORA-01858: a non-numeric character was found where a numeric was expected"},
        {"20231231 24:00:00", "YYYYMMDD HH24:MI:SS", "ORA-01850: hour must be between 0 and 23"},
        {"20231231x", "YYYYMMDD", "ORA-01830: date format picture ends before converting entire input string"},
    };
    for (const Case& c : bad) {
        EXPECT_EQ(s.run(QString("INSERT INTO m (k, d) VALUES (2, TO_DATE('%1','%2'))").arg(c.text, c.mask)), OCI_ERROR)
            << c.text;
        EXPECT_EQ(s.error(), c.error) << c.text;
    }
    // NULL and empty text give NULL.
    EXPECT_EQ(s.run("INSERT INTO m (k, d, ts) VALUES (3, TO_DATE('', 'YYYYMMDD'), TO_TIMESTAMP(NULL, 'YYYY'))",
                    OCI_COMMIT_ON_SUCCESS), OCI_SUCCESS);
    // quote() prints the word NULL, where a plain SELECT would print nothing.
    EXPECT_EQ(s.shell("SELECT quote(d), quote(ts) FROM m WHERE k = 3"), "NULL|NULL");
}

TEST(OciBinds, BoundTextThroughToDate)
{
    Session s("CREATE TABLE m (k INTEGER, d DATE, ts TIMESTAMP);");
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.prepare("INSERT INTO m VALUES (:1, TO_DATE(:2,'YYYYMMDD'), TO_TIMESTAMP(:3,'YYYYMMDD HH24:MI:SS'))"),
              OCI_SUCCESS);
    // Bound as a double, but the INTEGER column stores it as a whole number, so the shell prints 1
    // and not 1.0.
    double k = 1;
    // The binds point into these strings, so they must not change before the execute.
    QString day = "20231231", moment = "20231231 23:59:59";
    // Lengths in bytes: 8 characters give 16 and 17 give 34. They tell how much of each text is
    // read, whatever larger size the bind names.
    ub4 dayLength = day.size() * 2, momentLength = moment.size() * 2, kLength = 8;
    OCIBind* b = nullptr;
    oci().OCIBindByPos2(s.stmt, &b, s.err, 1, &k, 8, SQLT_BDOUBLE, nullptr, &kLength, nullptr, 0, nullptr, 0);
    b = nullptr;
    oci().OCIBindByPos2(s.stmt, &b, s.err, 2, const_cast<ushort*>(day.utf16()), 40, SQLT_CHR, nullptr, &dayLength,
                        nullptr, 0, nullptr, 0);
    b = nullptr;
    oci().OCIBindByPos2(s.stmt, &b, s.err, 3, const_cast<ushort*>(moment.utf16()), 60, SQLT_CHR, nullptr,
                        &momentLength, nullptr, 0, nullptr, 0);
    ASSERT_EQ(execute(s, 1, OCI_COMMIT_ON_SUCCESS), OCI_SUCCESS) << s.error().toStdString();
    EXPECT_EQ(s.shell("SELECT k, d, ts FROM m"), "1|2023-12-31 00:00:00|2023-12-31 23:59:59.000000");
}

TEST(OciBinds, RowCountsOfUpdateAndDelete)
{
    Session s("CREATE TABLE c (k INTEGER PRIMARY KEY, v TEXT);"
              "INSERT INTO c VALUES (1, 'a'), (2, 'a'), (3, 'b');");
    ASSERT_TRUE(s.open());
    struct Case { const char* sql; ub4 rows; };
    // The cases run in order in one transaction and build on each other. The last DELETE finds 4
    // rows: the three from the setup and the one inserted just before.
    const Case cases[] = {
        {"UPDATE c SET v = 'x' WHERE v = 'a'", 2},
        {"UPDATE c SET v = 'y' WHERE k = 99", 0},
        {"DELETE FROM c WHERE k = 99", 0},
        {"INSERT INTO c VALUES (4, 'd')", 1},
        {"DELETE FROM c", 4},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(s.run(c.sql), OCI_SUCCESS) << c.sql;
        // The count belongs to the latest statement and is not a running total; an UPDATE or
        // DELETE that finds nothing succeeds with 0.
        EXPECT_EQ(s.stmtAttr(OCI_ATTR_ROW_COUNT), c.rows) << c.sql;
    }
}

TEST(OciBinds, ArrayUpdateCountsEveryIteration)
{
    Session s("CREATE TABLE c (k INTEGER PRIMARY KEY, v TEXT);"
              "INSERT INTO c VALUES (1, 'a'), (2, 'b'), (3, 'c');");
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.prepare("UPDATE c SET v = 'z' WHERE k = :1"), OCI_SUCCESS);
    int32_t keys[4] = {1, 9, 3, 8};
    OCIBind* b = nullptr;
    oci().OCIBindByPos2(s.stmt, &b, s.err, 1, keys, 4, SQLT_INT, nullptr, nullptr, nullptr, 0, nullptr, 0);
    ASSERT_EQ(execute(s, 4), OCI_SUCCESS);
    // Keys 1 and 3 exist, 9 and 8 do not: 1 + 0 + 1 + 0 = 2. An iteration that finds no row does
    // not stop the array.
    EXPECT_EQ(s.stmtAttr(OCI_ATTR_ROW_COUNT), 2u);
}

TEST(OciBinds, BindsThatDoNotFitAreErrors)
{
    Session s(kTable);
    ASSERT_TRUE(s.open());
    char16_t text[4] = {u'a', u'b', u'c', u'd'};
    double d = 1;
    OCIBind* b = nullptr;

    // A length beyond the buffer is refused, not cut.
    ASSERT_EQ(s.prepare("INSERT INTO p (name) VALUES (:1)"), OCI_SUCCESS);
    ub4 tooLong = 10;
    // The bind succeeds although 10 bytes exceed the 8 of the buffer, because the length is read
    // only at the execute, which then refuses it.
    ASSERT_EQ(oci().OCIBindByPos2(s.stmt, &b, s.err, 1, text, 8, SQLT_CHR, nullptr, &tooLong, nullptr, 0, nullptr, 0),
              OCI_SUCCESS);
    EXPECT_EQ(execute(s, 1), OCI_ERROR);
    EXPECT_EQ(s.error(), "ORA-01460: unimplemented or unreasonable conversion requested");

    // A size the type does not have.
    b = nullptr;
    // Here the bind itself fails: a double has 8 bytes, and the size is known at once.
    EXPECT_EQ(oci().OCIBindByPos2(s.stmt, &b, s.err, 1, &d, 4, SQLT_BDOUBLE, nullptr, nullptr, nullptr, 0, nullptr, 0),
              OCI_ERROR);
    EXPECT_EQ(s.error(), "ORA-01460: unimplemented or unreasonable conversion requested");

    // A position without placeholder, and a placeholder without bind.
    ASSERT_EQ(s.prepare("INSERT INTO p (id, amount) VALUES (:1, :2)"), OCI_SUCCESS);
    b = nullptr;
    // Position 3 is accepted at first; that the statement has only two placeholders is noticed at
    // the execute.
    ASSERT_EQ(oci().OCIBindByPos2(s.stmt, &b, s.err, 3, &d, 8, SQLT_BDOUBLE, nullptr, nullptr, nullptr, 0, nullptr, 0),
              OCI_SUCCESS);
    EXPECT_EQ(execute(s, 1), OCI_ERROR);
    EXPECT_EQ(s.error(), "ORA-01036: illegal variable name/number");
    // A new prepare drops the bind at position 3, so the next error comes from the missing second
    // value alone.
    ASSERT_EQ(s.prepare("INSERT INTO p (id, amount) VALUES (:1, :2)"), OCI_SUCCESS);
    b = nullptr;
    ASSERT_EQ(oci().OCIBindByPos2(s.stmt, &b, s.err, 1, &d, 8, SQLT_BDOUBLE, nullptr, nullptr, nullptr, 0, nullptr, 0),
              OCI_SUCCESS);
    EXPECT_EQ(execute(s, 1), OCI_ERROR);
    EXPECT_EQ(s.error(), "ORA-01008: not all variables bound");
    // DML runs at least once.
    EXPECT_EQ(execute(s, 0), OCI_ERROR);
    EXPECT_EQ(s.error(), "ORA-24333: zero iteration count");
}

TEST(OciBinds, QueryWithBoundValues)
{
    Session s("CREATE TABLE q (k INTEGER, v TEXT); INSERT INTO q VALUES (1, 'one'), (2, 'two'), (3, 'three');");
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.prepare("SELECT v FROM q WHERE k >= :1 ORDER BY k"), OCI_SUCCESS);
    // Read at the execute, so the query starts at key 2 and returns two of the three rows.
    int32_t from = 2;
    OCIBind* b = nullptr;
    oci().OCIBindByPos2(s.stmt, &b, s.err, 1, &from, 4, SQLT_INT, nullptr, nullptr, nullptr, 0, nullptr, 0);
    // With 0 iterations the query runs without fetching, so the output buffers can be defined
    // afterwards.
    ASSERT_EQ(execute(s, 0), OCI_SUCCESS);
    char16_t values[2][10] = {};
    ub2 lengths[2] = {};
    OCIDefine* def = nullptr;
    // 20 bytes are the 10 units of one row and also the step to the next. SQLT_STR ends the text
    // with a NUL, which fromUtf16() needs because it gets no length.
    oci().OCIDefineByPos(s.stmt, &def, s.err, 1, values, 20, SQLT_STR, nullptr, lengths, nullptr, 0);
    // Two rows are asked for and two exist, so the fetch is a full success.
    EXPECT_EQ(oci().OCIStmtFetch2(s.stmt, s.err, 2, OCI_FETCH_NEXT, 0, 0), OCI_SUCCESS);
    EXPECT_EQ(QString::fromUtf16(values[0]), "two");
    EXPECT_EQ(QString::fromUtf16(values[1]), "three");
}

TEST(OciBinds, MaskElements)
{
    struct Case { const char* text; const char* mask; const char* stored; };
    // Month names match in any case, and AM or PM in the mask accepts either in the text: 11 PM
    // becomes 23 and 12 AM becomes 00. A fraction is filled up on the right, so .25 is stored as
    // .250000. Quoted text in the mask stands for itself, and RR reads 99 as 1999.
    const Case cases[] = {
        {"31-DEC-2023", "DD-MON-YYYY", "2023-12-31 00:00:00.000000"},
        {"31 december 2023", "DD MONTH YYYY", "2023-12-31 00:00:00.000000"},
        {"2023/12/31 11:59:59 PM", "YYYY/MM/DD HH:MI:SS AM", "2023-12-31 23:59:59.000000"},
        {"2023-12-31 12:00:00 AM", "YYYY-MM-DD HH12:MI:SS PM", "2023-12-31 00:00:00.000000"},
        {"20231231 23:59:59.25", "YYYYMMDD HH24:MI:SS.FF", "2023-12-31 23:59:59.250000"},
        {"20231231T235959.123456", "YYYYMMDD\"T\"HH24MISS.FF6", "2023-12-31 23:59:59.123456"},
        {"99.12.31", "RR.MM.DD", "1999-12-31 00:00:00.000000"},
        {"2024-02-29", "YYYY-MM-DD", "2024-02-29 00:00:00.000000"},
    };
    Session s("CREATE TABLE m (k INTEGER, ts TIMESTAMP);");
    ASSERT_TRUE(s.open());
    int k = 0;
    for (const Case& c : cases) {
        // A key of its own for each case lets the SELECT below find just that row.
        ++k;
        // The first arg() fills %1 with the key; the second fills %2 and %3 together, so the text
        // cannot be changed by the mask.
        ASSERT_EQ(s.run(QString("INSERT INTO m VALUES (%1, TO_TIMESTAMP('%2','%3'))").arg(k).arg(c.text, c.mask),
                        OCI_COMMIT_ON_SUCCESS), OCI_SUCCESS) << c.text << " " << s.error().toStdString();
        EXPECT_EQ(s.shell(QString("SELECT ts FROM m WHERE k = %1").arg(k)), c.stored) << c.text;
    }
    // YYYY matches 2023, so the error comes from Q, which is not accepted here as a mask element.
    EXPECT_EQ(s.run("INSERT INTO m VALUES (0, TO_DATE('2023', 'YYYY Q'))"), OCI_ERROR);
    EXPECT_EQ(s.error(), "ORA-01821: date format not recognized");
}
