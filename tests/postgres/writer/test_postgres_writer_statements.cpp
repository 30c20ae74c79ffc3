// Column lists and statement texts of the upsertPostgre writer, on the
// example table t(k1, k2, d1, d2) with keys k1 and k2.
#include "postgres/writer/writer_retry.h"
#include "postgres/writer/writer_statements.h"

#include "host/main_ui.h"

#include <gtest/gtest.h>

using namespace pgwriter;

namespace {

// Column indexes in the checks below are positions in this list: "d2" is 3 and "k1" is 0, which is
// how choosing {"d2", "k1"} gives {3, 0}.
const QStringList kInput = {"k1", "k2", "d1", "d2"};
const QStringList kKeys = {"k1", "k2"};

// Collects the messages of level 1 while it is in scope. The sink's lambda holds this, so an
// instance must not be copied or moved, and the destructor clears the sink before lines goes away;
// a later message would otherwise write into a dead object.
struct Logged {
    QStringList lines;
    Logged()
    {
        MainUI::setLogSink([this](int level, const QString& text) {
            // Messages of other levels are dropped, because the tests compare the whole list and
            // one extra line would fail them.
            if (level == 1)
                lines.append(text);
        });
    }
    ~Logged() { MainUI::setLogSink(nullptr); }
};

// Passes false for the flag that allows strange characters in names; a test that needs them calls
// resolveColumns itself. A refused choice is recorded as a failure but c is still returned, so
// wrong statement texts may follow as further failures.
ColumnChoice choose(int operation, const QStringList& keys = kKeys, const QStringList& updates = {},
                    bool all = true, const QStringList& input = kInput)
{
    ColumnChoice c;
    EXPECT_TRUE(resolveColumns(familyOf(operation), all, false, input, keys, updates, &c));
    return c;
}

// Uses the names in statement order as resolveColumns left them, not in input order. For operation
// 4 that is d1, d2, k1, k2 with nset 2, and nset tells where the data ends and the keys begin.
QByteArray prepared(int operation, int rows, bool forLog = false)
{
    ColumnChoice c = choose(operation);
    return preparedStatement(familyOf(operation), "t", quotedNames(c.names), c.nset, rows, forLog);
}

// Joins the template as the writer's rows need it: one piece before each value and one after the
// last. For operation 9 with 1 and 'a', before[1] is the text ` AND "k2"=` and after is the
// semicolon and newline. Values must come in statement order, already written as SQL literals.
QByteArray textOf(int operation, const QList<QByteArray>& values)
{
    ColumnChoice c = choose(operation);
    TextTemplate t = textTemplate(familyOf(operation), "t", quotedNames(c.names), c.nset);
    QByteArray text;
    for (int i = 0; i < values.size(); ++i)
        text += t.before[i] + values[i];
    return text + t.after;
}

} // namespace

// Operation 0 copies as CSV and 1 as binary. From 2 to 9 the numbers go in pairs, insert, update,
// upsert and delete, where the even one takes numbered parameters and the odd one has the values
// in its text.
TEST(WriterStatements, WorkedExample)
{
    EXPECT_EQ(copyStatement("t", quotedNames(choose(0).names), false),
              "COPY t (\"k1\",\"k2\",\"d1\",\"d2\") FROM STDIN (FORMAT csv, quote '''', HEADER 0, encoding 'UTF8');");
    EXPECT_EQ(copyStatement("t", quotedNames(choose(1).names), true),
              "COPY t (\"k1\",\"k2\",\"d1\",\"d2\") FROM STDIN (FORMAT binary);");
    EXPECT_EQ(prepared(2, 2), "INSERT INTO t (\"k1\",\"k2\",\"d1\",\"d2\") VALUES ($1,$2,$3,$4),($5,$6,$7,$8)");
    EXPECT_EQ(textOf(3, {"1", "'a'", "2.5", "null"}), "INSERT INTO t (\"k1\",\"k2\",\"d1\",\"d2\") VALUES (1,'a',2.5,null);\n");
    // The data columns take the first nset numbers, so the keys in WHERE follow as $3 and $4.
    // Parameters bound in input order, keys first, would land in the wrong columns.
    EXPECT_EQ(prepared(4, 1), "UPDATE t SET \"d1\"=$1,\"d2\"=$2 WHERE \"k1\"=$3 AND \"k2\"=$4;\n");
    EXPECT_EQ(textOf(5, {"2.5", "null", "1", "'a'"}), "UPDATE t SET \"d1\"=2.5,\"d2\"=null WHERE \"k1\"=1 AND \"k2\"='a';\n");
    EXPECT_EQ(prepared(6, 1), "INSERT INTO t (\"d1\",\"d2\",\"k1\",\"k2\") VALUES ($1,$2,$3,$4) ON CONFLICT (\"k1\",\"k2\") "
                              "DO UPDATE SET \"d1\"=EXCLUDED.\"d1\",\"d2\"=EXCLUDED.\"d2\"\n");
    EXPECT_EQ(textOf(7, {"2.5", "null", "1", "'a'"}),
              "INSERT INTO t (\"d1\",\"d2\",\"k1\",\"k2\") VALUES (2.5,null,1,'a') ON CONFLICT (\"k1\",\"k2\") "
              "DO UPDATE SET \"d1\"=EXCLUDED.\"d1\",\"d2\"=EXCLUDED.\"d2\";\n");
    EXPECT_EQ(prepared(8, 2), "DELETE FROM t WHERE (\"k1\"=$1 AND \"k2\"=$2) OR (\"k1\"=$3 AND \"k2\"=$4)");
    EXPECT_EQ(textOf(9, {"1", "'a'"}), "DELETE FROM t WHERE \"k1\"=1 AND \"k2\"='a';\n");
}

// The nth result column stands for the nth parameter of a row, so the select list must follow the
// statement's order and not the input's. For the upsert d1 and d2 come first; for the delete the
// data columns are absent.
TEST(WriterStatements, TypeDiscoveryListsTheStatementColumns)
{
    EXPECT_EQ(typeDiscoveryStatement("t", quotedNames(choose(2).names)), "SELECT \"k1\",\"k2\",\"d1\",\"d2\" FROM t LIMIT 1");
    EXPECT_EQ(typeDiscoveryStatement("t", quotedNames(choose(6).names)), "SELECT \"d1\",\"d2\",\"k1\",\"k2\" FROM t LIMIT 1");
    EXPECT_EQ(typeDiscoveryStatement("t", quotedNames(choose(8).names)), "SELECT \"k1\",\"k2\" FROM t LIMIT 1");
}

// A hundred rows of four columns would log 400 parameters. The insert forms replace the groups by
// (....) and keep the ON CONFLICT tail; the delete shows its first group only.
TEST(WriterStatements, LoggedFormsShortenTheRowGroups)
{
    EXPECT_EQ(prepared(2, 100, true), "INSERT INTO t (\"k1\",\"k2\",\"d1\",\"d2\") VALUES (....)");
    EXPECT_EQ(prepared(6, 100, true), "INSERT INTO t (\"d1\",\"d2\",\"k1\",\"k2\") VALUES (....) ON CONFLICT (\"k1\",\"k2\") "
                                      "DO UPDATE SET \"d1\"=EXCLUDED.\"d1\",\"d2\"=EXCLUDED.\"d2\"\n");
    EXPECT_EQ(prepared(8, 100, true), "DELETE FROM t WHERE (\"k1\"=$1 AND \"k2\"=$2)");
}

TEST(WriterStatements, ParametersAreNumberedAcrossRowGroups)
{
    // With four columns, column c of row r, counting r from 0 and c from 1, has number 4 * r + c,
    // so the third row starts at $9. A delete has two parameters a row, which makes its third
    // group $5 and $6.
    QByteArray three = prepared(6, 3);
    EXPECT_TRUE(three.contains("($1,$2,$3,$4),($5,$6,$7,$8),($9,$10,$11,$12) ON CONFLICT")) << three.constData();
    EXPECT_TRUE(prepared(8, 3).endsWith(" OR (\"k1\"=$5 AND \"k2\"=$6)"));
}

TEST(WriterStatements, UpdateNumbersThreeKeysAfterTheData)
{
    // The keys a, b and c stand between the data columns x and y in the input. They are moved
    // behind the data, so x and y become $1 and $2 and the keys $3 to $5 in the order of the key
    // list.
    ColumnChoice c = choose(4, {"a", "b", "c"}, {}, true, {"a", "x", "b", "c", "y"});
    EXPECT_EQ(c.nset, 2);
    EXPECT_EQ(preparedStatement(Family::Update, "s.t", quotedNames(c.names), c.nset, 1),
              "UPDATE s.t SET \"x\"=$1,\"y\"=$2 WHERE \"a\"=$3 AND \"b\"=$4 AND \"c\"=$5;\n");
}

TEST(WriterStatements, QuotedNamesDoubleTheirQuotes)
{
    // A quote inside the name is doubled so that it does not end the identifier, and the name is
    // encoded as UTF-8: the one character ü becomes two bytes.
    EXPECT_EQ(quotedNames({"a\"b", "ü"}), (QList<QByteArray>{"\"a\"\"b\"", "\"\xc3\xbc\""}));
}

TEST(WriterColumns, KeyListedAmongTheUpdatesIsOnlyAKey)
{
    // The data columns follow the update list, a then b, and id is left out of them because it is
    // a key. In the input b, id, a these names stand at 2, 0 and 1, hence the indexes {2, 0, 1}.
    ColumnChoice c = choose(5, {"id"}, {"a", "id", "b"}, false, {"b", "id", "a"});
    EXPECT_EQ(c.names, (QStringList{"a", "b", "id"}));
    EXPECT_EQ(c.indexes, (QVector<int>{2, 0, 1}));
    EXPECT_EQ(c.nset, 2);
}

TEST(WriterColumns, InsertWithChosenColumnsKeepsTheirOrder)
{
    // An insert needs no keys, and all its columns count as set, so nset is 2 here.
    ColumnChoice c = choose(2, {}, {"d2", "k1"}, false);
    EXPECT_EQ(c.indexes, (QVector<int>{3, 0}));
    EXPECT_EQ(c.nset, 2);
}

TEST(WriterColumns, DeleteUsesOnlyTheKeys)
{
    // Although all columns are asked for, none but the key is taken: k2 is at position 1, and nset
    // is 0 because a delete sets nothing.
    ColumnChoice c = choose(9, {"k2"});
    EXPECT_EQ(c.indexes, (QVector<int>{1}));
    EXPECT_EQ(c.nset, 0);
}

TEST(WriterColumns, ProblemsAreReported)
{
    struct Case {
        int operation;
        bool all;
        QStringList input, keys, updates;
        QString message;
    };
    // An update can run out of columns in two ways: the input holds keys only, or the one chosen
    // column, k1, is itself a key. 'Key' is refused as 'key', so case does not matter. 'k-1' is
    // not in the input either, yet the message is about its character, so that check comes before
    // the lookup.
    const QVector<Case> cases = {
        {2, false, kInput, {}, {}, "ERROR: no column to insert?"},
        {3, false, kInput, {}, {"k1", "zz"}, "ERROR: column 'zz' not found.\n"},
        {4, true, kInput, {}, {}, "ERROR: no primary key?"},
        {7, true, kInput, {"k9"}, {}, "ERROR: column 'k9' not found.\n"},
        {5, true, {"k1", "k2"}, kKeys, {}, "ERROR: no column to update?"},
        {6, false, kInput, kKeys, {"k1"}, "ERROR: no column to update?"},
        {8, true, kInput, {}, {}, "ERROR: no primary key?"},
        {9, true, kInput, {"k3"}, {}, "ERROR: column 'k3' not found.\n"},
        {0, true, {"a b", "c"}, {}, {}, "ERROR: column name 'a b' contains a ' ','-',''','\"' char.\n"},
        {5, true, {"Key", "d"}, {"Key"}, {}, "ERROR: one column is named 'key'.\n"},
        {8, true, kInput, {"k-1"}, {}, "ERROR: column name 'k-1' contains a ' ','-',''','\"' char.\n"},
    };
    // A new Logged for each case keeps earlier messages out. The list must hold exactly one line,
    // so resolveColumns has to stop at its first problem.
    for (const Case& c : cases) {
        Logged log;
        ColumnChoice choice;
        EXPECT_FALSE(resolveColumns(familyOf(c.operation), c.all, false, c.input, c.keys, c.updates, &choice))
            << c.operation << " " << c.message.toStdString();
        EXPECT_EQ(log.lines, QStringList{c.message}) << c.operation;
    }
}

TEST(WriterColumns, StrangeCharactersAllowedStillRefuseKey)
{
    // One log spans both calls, so finding a single line also shows that the accepted names logged
    // nothing.
    Logged log;
    ColumnChoice c;
    EXPECT_TRUE(resolveColumns(Family::Insert, true, true, {"a b", "it's"}, {}, {}, &c));
    EXPECT_FALSE(resolveColumns(Family::Insert, true, true, {"a b", "KEY"}, {}, {}, &c));
    EXPECT_EQ(log.lines, QStringList{"ERROR: one column is named 'key'.\n"});
}

// The table name is put into the statements as given, unlike column names, which are quoted first.
// This check therefore decides which texts may stand there: one to three name parts joined by
// dots.
TEST(WriterTableName, OnlyTableReferencesReachTheSql)
{
    // Inside double quotes a dot, blank or semicolon is part of the name, so the last entry is one
    // odd identifier and not several statements. The literal before it is split because the letter
    // e would otherwise be read as another digit of the hex escape.
    for (const char* good : {"t", "_t1", "s.t", "db.s.t", "\"Odd Name\"", "s.\"a\"\"b\"", "\"x.y\".t", " s . t ",
                             "T$2", "gr\xc3\xbc\xc3\x9f" "e", "\"; DROP TABLE x; --\""}) {
        SCOPED_TRACE(good);
        EXPECT_TRUE(isTableReference(QString::fromUtf8(good)));
    }
    // In the entry "a"" the last two quotes are a doubled quote inside the name, so the identifier
    // is never closed.
    for (const char* bad : {"", " ", "inj; DELETE FROM victim; --", "t; SELECT 1", "t--", "t /* c */", "a.b.c.d",
                            "s.", ".t", "s..t", "\"\"", "\"open", "1t", "t(x)", "t, u", "t u", "t'", "$t",
                            "t\"x\"", "\"a\"\"", "s.t WHERE true"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(isTableReference(QString::fromUtf8(bad)));
    }
    // Built from a QChar because a C string would end at the NUL and the rest of the name would
    // not be tested.
    EXPECT_FALSE(isTableReference(QString("\"a") + QChar(0) + QString("b\"")));
}

TEST(WriterStatementLimits, PreparedBlocksStayWithinTheParameterLimit)
{
    // A statement can have at most 65535 parameters, and the division rounds down: 65535 / 4 gives
    // 16383 rows and 65535 / 1600 gives 40.
    EXPECT_EQ(preparedBlockRows(16384, 4), 16383);
    EXPECT_EQ(preparedBlockRows(100, 1600), 40);
    EXPECT_EQ(preparedBlockRows(2147483647, 4), 16383);
    // 1000 rows of 4 columns need 4000 parameters, so the size asked for is kept; the result is
    // the smaller of the request and the limit.
    EXPECT_EQ(preparedBlockRows(1000, 4), 1000);
    EXPECT_EQ(preparedBlockRows(1, 1600), 1);
    EXPECT_EQ(preparedBlockRows(50, 65535), 1);
}

TEST(WriterStatementLimits, CopyDataGoesInPiecesThatFitAnInt)
{
    // Blocks of 2 GiB and more: every piece is positive, fits in an int and
    // the pieces add up to the block.
    for (size_t size : {size_t(1), kCopyPiece, kCopyPiece + 1, size_t(1) << 31, (size_t(1) << 32) + 7}) {
        size_t sent = 0;
        int pieces = 0;
        while (sent < size) {
            // The remaining length has to be capped before it is narrowed to int: 2^32 + 7 cut to
            // 32 bits would be 7, and 2^31 would turn negative.
            const int piece = copyPieceLength(size - sent);
            // Must be an ASSERT: with a piece of 0 the sum would never reach size and the loop
            // would not end.
            ASSERT_GT(piece, 0);
            ASSERT_LE(size_t(piece), kCopyPiece);
            sent += size_t(piece);
            ++pieces;
        }
        EXPECT_EQ(sent, size);
        // The size divided by the piece length, rounded up: kCopyPiece + 1 takes two pieces, so no
        // piece but the last may be short.
        EXPECT_EQ(pieces, int((size + kCopyPiece - 1) / kCopyPiece));
    }
}

TEST(WriterRetry, RowOfARefusedCopyFromTheServersMessage)
{
    EXPECT_EQ(copyLineOf("ERROR:  invalid input syntax for type integer: \"x\"\nCONTEXT:  COPY bad, line 5001, "
                         "column qty: \"x\"\n"),
              5000);
    EXPECT_EQ(copyLineOf("ERROR:  duplicate key value violates unique constraint \"bad_pkey\"\nDETAIL:  Key (id)=(1) "
                         "already exists.\nCONTEXT:  COPY bad, line 1\n"),
              0);
    EXPECT_EQ(copyLineOf("ERROR:  null value in column \"name\"\nCONTEXT:  COPY bad, line 3: \"1,,a, line 9\"\n"), 2);
    EXPECT_EQ(copyLineOf("ERROR:  deadlock detected\n"), -1);
    EXPECT_EQ(copyLineOf("CONTEXT:  COPY bad, line 0\n"), -1);
}
