// The writer's column plan, bind kinds and statement texts, from an input
// row's shape and described targets, without a database.
#include "oracle/writer/bind_area.h"
#include "oracle/writer/writer_plan.h"

#include "common/cells.h"
#include "host/one_row.h"

#include "support/log_capture.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Only the shape of the row matters here, so no cell values are set. The type list may be shorter
// than the name list.
OneRow inputRow(const QStringList& names, const QVector<int>& metas = {})
{
    OneRow row;
    row.setNumberOfColumns(names.size());
    for (int i = 0; i < names.size(); ++i) {
        row.setColName(i, names[i]);
        // A column without an entry in metas gets -1, so a test names types only for the columns
        // where they matter.
        row.setMetaType(i, MetaInfo(metas.value(i, -1), -1));
    }
    return row;
}

// Leaves the stop callback and allowStrangeChars at their defaults; tests that need them set them
// on a choice of their own.
ColumnChoice choiceOf(int operation, bool writeAllColumns, const QStringList& keys, const QStringList& updates)
{
    ColumnChoice choice;
    choice.operation = operation;
    choice.writeAllColumns = writeAllColumns;
    choice.keys = keys;
    choice.updates = updates;
    return choice;
}

// The lengths of these texts enter the expected slot sizes below: 8, 19 and 10 characters.
DateFormats defaultFormats()
{
    DateFormats f;
    f.date = "YYYYMMDD";
    f.dateTime = "YYYYMMDD HH24:MI:SS";
    f.time = "HH24:MI:SS";
    return f;
}

// The order is the bind order: the first name belongs to placeholder :1.
QStringList boundNames(const WriterPlan& plan)
{
    QStringList names;
    for (const BoundColumn& c : plan.columns)
        names.append(c.name);
    return names;
}

} // namespace

// Goes through the three steps in the order they depend on each other: plan the columns, choose a
// bind for each, then generate the text. The bind comes before the text because the target type
// decides whether a placeholder is wrapped in a conversion.
TEST(WriterStatements, UpdateDeleteAndInsertTexts)
{
    const DateFormats f = defaultFormats();
    WriterPlan plan;
    ColumnChoice choice;
    choice.operation = 1;
    choice.keys = QStringList{"id"};
    ASSERT_TRUE(buildPlan(choice, inputRow({"id", "name", "born"}), &plan));
    // For an update the keys go to the end although "id" is first in the input, since the SET list
    // comes before the WHERE clause. The first nonKeyCount columns, here two, form the SET list
    // and "id" becomes :3.
    ASSERT_EQ(boundNames(plan), QStringList({"name", "born", "id"}));
    EXPECT_EQ(plan.nonKeyCount, 2);
    chooseBind(&plan.columns[0], 1, 20, 0, 0, false, f);
    chooseBind(&plan.columns[1], 12, 7, 0, 0, false, f);
    chooseBind(&plan.columns[2], 2, 22, 10, 0, false, f);
    EXPECT_EQ(generatedStatement(1, plan, "T", f),
              "UPDATE T SET \"name\"=:1,\"born\"=TO_DATE(:2,'YYYYMMDD') WHERE ((\"id\"=:3))");
    // Asks for the columns in plan order, so the position of a described column is also its index
    // in the plan.
    EXPECT_EQ(describeQuery(plan, "T"), "SELECT \"name\",\"born\",\"id\" FROM T");

    choice.operation = 2;
    choice.keys = QStringList{"a", "b"};
    // The same plan object is used again and must be filled afresh. A delete binds only its keys,
    // so "x" is left out and "a" and "b" become :1 and :2.
    ASSERT_TRUE(buildPlan(choice, inputRow({"x", "a", "b"}), &plan));
    for (BoundColumn& c : plan.columns)
        chooseBind(&c, 1, 10, 0, 0, false, f);
    EXPECT_EQ(generatedStatement(2, plan, "T", f), "DELETE FROM T WHERE ((\"a\"=:1)AND(\"b\"=:2))");

    choice.operation = 0;
    // The keys of the delete are still set and are not in this input. An insert ignores them, so
    // planning succeeds.
    ASSERT_TRUE(buildPlan(choice, inputRow({"n", "d", "t", "ts"}, {70, -1, -1, -1}), &plan));
    chooseBind(&plan.columns[0], 2, 22, 0, -127, false, f);
    chooseBind(&plan.columns[1], 12, 7, 0, 0, false, f);
    // Same target type as the column before it, but marked as a time, so its placeholder gets the
    // time format instead of the date format.
    chooseBind(&plan.columns[2], 12, 7, 0, 0, true, f);
    chooseBind(&plan.columns[3], 187, 11, 0, 6, false, f);
    EXPECT_EQ(generatedStatement(0, plan, "S.T", f),
              "INSERT INTO S.T (\"n\",\"d\",\"t\",\"ts\") VALUES (:1,TO_DATE(:2,'YYYYMMDD'),TO_DATE(:3,'HH24:MI:SS'),"
              "TO_TIMESTAMP(:4,'YYYYMMDD HH24:MI:SS'))");
}

// Each failure must be reported by exactly one message at level 1. Chosen columns keep the order
// of the list and not of the input: b, id, a with key id binds b, a, id.
TEST(WriterStatements, ColumnChoiceAndItsMessages)
{
    struct Case {
        const char* name;
        int operation;
        bool all;
        QStringList keys;
        QStringList updates;
        QStringList input;
        QStringList bound; // empty: fails with message
        QString message;
    };
    const Case cases[] = {
        {"update, chosen columns, keys left out of them", 1, false, {"id"}, {"b", "id", "a"}, {"id", "a", "b"},
         {"b", "a", "id"}, ""},
        {"update without key", 1, true, {}, {}, {"a"}, {}, "ERROR: no primary key?"},
        {"update with an unknown key", 1, true, {"k"}, {}, {"a"}, {}, "ERROR: column 'k' not found.\n"},
        {"update of an unknown column", 1, false, {"a"}, {"zz"}, {"a"}, {}, "ERROR: column 'zz' not found.\n"},
        {"update with only keys", 1, true, {"a"}, {}, {"a"}, {}, "ERROR: no column to update?"},
        {"delete without key", 2, true, {}, {}, {"a"}, {}, "ERROR: no primary key?"},
        {"insert of chosen columns", 0, false, {}, {"b"}, {"a", "b"}, {"b"}, ""},
        {"insert of nothing", 0, false, {}, {}, {"a"}, {}, "ERROR: no column to insert?"},
        {"insert of an unknown column", 0, false, {}, {"q"}, {"a"}, {}, "ERROR: column 'q' not found.\n"},
        {"a column named key", 0, true, {}, {}, {"a", "Key"}, {}, "ERROR: one column is named 'key'.\n"},
        {"a column with a blank", 0, true, {}, {}, {"a b"}, {},
         "ERROR: column name 'a b' contains a ' ','-',''','\"' char.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ColumnChoice choice = choiceOf(c.operation, c.all, c.keys, c.updates);
        WriterPlan plan;
        LogCapture log;
        const bool failed = !buildPlan(choice, inputRow(c.input), &plan);
        EXPECT_EQ(failed, c.bound.isEmpty());
        if (failed) {
            // Fatal, because the next two lines read the first entry.
            ASSERT_EQ(log.lines.size(), 1);
            EXPECT_EQ(log.lines[0].level, 1);
            EXPECT_EQ(log.lines[0].text, c.message);
        } else {
            EXPECT_EQ(boundNames(plan), c.bound);
        }
    }
    // Strange characters allowed: a blank passes, "key" still does not.
    ColumnChoice choice;
    choice.allowStrangeChars = true;
    WriterPlan plan;
    LogCapture log;
    // A blank in a name is refused by default and accepted with this flag.
    EXPECT_TRUE(buildPlan(choice, inputRow({"a b"}), &plan));
    // The name check ignores case: "Key" in the table above and "KEY" here are both refused.
    EXPECT_FALSE(buildPlan(choice, inputRow({"a b", "KEY"}), &plan));
}

// Guards against a count that does not fit 16 bits and against searching the whole row for each
// name, which would take about 10,000,000,000 comparisons at this width.
TEST(WriterStatements, WideInputsArePlannedWhole)
{
    const int n = 100000;
    QStringList names;
    for (int i = 0; i < n; ++i)
        names.append(QString("c%1").arg(i));
    const OneRow input = inputRow(names);
    struct Case {
        const char* name;
        int operation;
        bool all;
        QStringList keys;
        QStringList updates;
        int bound;
        // The bound columns that are not keys. An update by one key leaves n - 1, by two keys n -
        // 2, and a delete by all columns leaves 0.
        int nonKeys;
    };
    const Case cases[] = {
        {"insert of all columns", 0, true, {}, {}, n, n},
        {"insert of a list of all columns", 0, false, {}, names, n, n},
        {"update of all columns by the last", 1, true, {names.last()}, {}, n, n - 1},
        {"update of a list by two keys", 1, false, {"c7", "c3"}, names, n, n - 2},
        {"delete by every column", 2, true, names, {}, n, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ColumnChoice choice = choiceOf(c.operation, c.all, c.keys, c.updates);
        WriterPlan plan;
        LogCapture log;
        ASSERT_TRUE(buildPlan(choice, input, &plan));
        EXPECT_TRUE(log.lines.isEmpty());
        ASSERT_EQ(int(plan.columns.size()), c.bound);
        EXPECT_EQ(plan.nonKeyCount, c.nonKeys);
        // Every bound column takes the input column of its name.
        for (const BoundColumn& col : plan.columns)
            ASSERT_EQ(names.value(col.input), col.name);
    }
}

// A stop request makes planning fail like an error does, but without a log line, which is how the
// two can be told apart.
TEST(WriterStatements, AStopEndsTheColumnPlanWithoutAMessage)
{
    QStringList names;
    // Wide enough that planning asks about a stop at least twice for each of the three operations.
    for (int i = 0; i < 50000; ++i)
        names.append(QString("c%1").arg(i));
    for (int operation : {0, 1, 2}) {
        SCOPED_TRACE(operation);
        ColumnChoice choice;
        choice.operation = operation;
        // Updates and deletes need a key; without one they would fail with a message before the
        // stop could be tested.
        choice.keys = QStringList{"c1"};
        int asked = 0;
        // Says no the first time and yes from the second on. The counter is captured by reference
        // so that the test can see how often it was asked.
        choice.stopped = [&asked] { return ++asked >= 2; };
        WriterPlan plan;
        LogCapture log;
        EXPECT_FALSE(buildPlan(choice, inputRow(names), &plan));
        EXPECT_EQ(asked, 2); // no more looks after the stop was seen
        EXPECT_TRUE(plan.columns.empty());
        EXPECT_TRUE(log.lines.isEmpty());
    }
}

// With inputs b, a, a the name "a" resolves to index 1, and the later duplicate is not bound.
TEST(WriterStatements, EqualInputNamesBindTheFirst)
{
    ColumnChoice choice;
    choice.writeAllColumns = false;
    choice.updates = QStringList{"a"};
    WriterPlan plan;
    ASSERT_TRUE(buildPlan(choice, inputRow({"b", "a", "a"}), &plan));
    ASSERT_EQ(plan.columns.size(), 1u);
    EXPECT_EQ(plan.columns[0].input, 1);
}

TEST(WriterBinds, KindSlotAndPlaceholderFromTargetAndInput)
{
    struct Case {
        int target;
        int size, precision, scale;
        int meta;
        bool isTime;
        int minimumBind;
        BindKind kind;
        uint32_t slot;
        int placeholder;
    };
    const Case cases[] = {
        {12, 7, 0, 0, -1, false, 0, BindKind::Text, 2 * 8 + 18, 12},
        {12, 7, 0, 0, -1, true, 0, BindKind::Text, 2 * 10 + 18, 185},
        {12, 7, 0, 0, -1, false, 100, BindKind::Text, 100, 12},
        // Numbers into dates are formatted: their slot holds the whole text.
        {12, 7, 0, 0, 70, false, 0, BindKind::NumberText, 52, 12},
        {12, 7, 0, 0, 75, true, 0, BindKind::IntegerText, 38, 185},
        {185, 13, 0, 0, -1, false, 0, BindKind::Text, 38, 185},
        {187, 11, 0, 6, -1, false, 0, BindKind::Text, 2 * 19 + 18, 187},
        {232, 11, 0, 6, -1, false, 0, BindKind::Text, 2 * 19 + 18, 187},
        {2, 22, 10, 2, 70, false, 0, BindKind::Double, 8, 2},
        {101, 8, 0, 0, 70, false, 0, BindKind::Double, 8, 101},
        {1, 30, 0, 0, 70, false, 0, BindKind::NumberText, 52, 1},
        {2, 22, 10, 0, 75, false, 0, BindKind::Integer, 4, 2},
        {1, 30, 0, 0, 75, false, 0, BindKind::IntegerText, 22, 1},
        {23, 5, 0, 0, -1, false, 0, BindKind::Text, 24, 23},
        // Text for a number column: room for any number text, whatever the
        // column's data size (4 and 8 for the binary floats).
        {2, 22, 10, 2, -1, false, 0, BindKind::TextForNumber, 96, 2},
        {2, 22, 0, -127, -1, false, 0, BindKind::TextForNumber, 96, 2},
        {2, 22, 38, 30, -1, false, 0, BindKind::TextForNumber, 2 * 71, 2},
        {100, 4, 0, 0, -1, false, 0, BindKind::TextForNumber, 96, 100},
        {101, 8, 0, 0, -1, false, 0, BindKind::TextForNumber, 96, 101},
        {101, 8, 0, 0, -1, false, 200, BindKind::TextForNumber, 200, 101},
        {1, 20, 0, 0, -1, false, 0, BindKind::Text, 40, 1},
        {1, 20, 0, 0, -1, false, 64, BindKind::Text, 64, 1},
        // A VARCHAR2(1) slot holds exactly its one character.
        {1, 1, 0, 0, -1, false, 0, BindKind::Text, 2, 1},
        // 4 x 16384 bytes do not fit 16 bits: one code unit, never none.
        {23, 16384, 0, 0, -1, false, 0, BindKind::Text, 2, 23},
        {1, 0, 0, 0, -1, false, 0, BindKind::Text, 2, 1},
    };
    const DateFormats base = defaultFormats();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "target " << c.target << " meta " << c.meta << " time " << c.isTime);
        DateFormats f = base;
        f.minimumBind = c.minimumBind;
        BoundColumn col;
        col.metaType = c.meta;
        chooseBind(&col, oci::ub2(c.target), oci::ub2(c.size), c.precision, c.scale, c.isTime, f);
        EXPECT_EQ(int(col.kind), int(c.kind));
        EXPECT_EQ(col.slot, c.slot);
        EXPECT_EQ(col.placeholder, c.placeholder);
    }
}

// Kinds and slots are set by hand instead of by chooseBind, so each value can be made to fit its
// slot exactly or to exceed it.
TEST(WriterBinds, ConvertersFillSlotsLengthsAndIndicators)
{
    WriterPlan plan;
    plan.columns.resize(4);
    plan.columns[0].kind = BindKind::Double;
    plan.columns[0].slot = 8;
    plan.columns[1].kind = BindKind::NumberText;
    plan.columns[1].slot = 46;
    plan.columns[2].kind = BindKind::IntegerText;
    plan.columns[2].slot = 22;
    plan.columns[3].kind = BindKind::Text;
    plan.columns[3].slot = 40;
    BindArea area;
    ASSERT_TRUE(area.allocate(plan, 3));
    // The length of a fixed-size kind is already in place after allocate, before a value is
    // converted.
    EXPECT_EQ(*area.length(0, 2), 8u);

    // Its text has 23 characters, which is 46 bytes and fills the slot of column 1 exactly.
    const double big = -1.234567890123456e-300;
    char number[8];
    std::memcpy(number, &big, 8);
    // Needs the unsigned reading: ten digits make the 20 bytes expected below, while a signed
    // reading would give "-2" and 4 bytes.
    uint32_t most = 4294967294u;
    char integer[4];
    std::memcpy(integer, &most, 4);
    BindArea::Truncation cut;

    EXPECT_EQ(area.convert(0, BindKind::Double, false, number, 1, &cut), RowOk);
    EXPECT_EQ(std::memcmp(area.value(0, 1), number, 8), 0);
    EXPECT_EQ(*area.indicator(0, 1), 0);
    // The third argument marks the column as a key. A null key is reported to the caller, and the
    // indicator is set to -1 as well.
    EXPECT_EQ(area.convert(0, BindKind::Double, true, cells::nullNumber(), 2, &cut), RowNullKey);
    EXPECT_EQ(*area.indicator(0, 2), -1);

    EXPECT_EQ(area.convert(1, BindKind::NumberText, false, number, 0, &cut), RowOk);
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const ushort*>(area.value(1, 0)), int(*area.length(1, 0) / 2)),
              "-1.234567890123456e-300");
    EXPECT_EQ(area.convert(2, BindKind::IntegerText, false, integer, 0, &cut), RowOk);
    EXPECT_EQ(*area.length(2, 0), 20u);

    // 30 characters into 40 bytes: cut to 20 characters.
    QByteArray cell(1 + 60, 0);
    const QString thirty = QString("abcdefghij").repeated(3);
    cells::writeTextCell(cell.data(), thirty.constData(), uint32_t(thirty.size()));
    EXPECT_EQ(area.convert(3, BindKind::Text, false, cell.constData(), 2, &cut), RowTooLong);
    EXPECT_TRUE(cut.happened);
    // Reports the full size of the text, 30 characters at 2 bytes, while the stored length is the
    // 40 bytes that were kept.
    EXPECT_EQ(cut.bytes, 60u);
    EXPECT_EQ(*area.length(3, 2), 40u);
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const ushort*>(area.value(3, 2)), 20), thirty.left(20));
    // Empty text is sent as NULL; a NULL key marks the row.
    EXPECT_EQ(area.convert(3, BindKind::Text, false, cells::emptyText(), 1, &cut), RowOk);
    EXPECT_EQ(*area.indicator(3, 1), -1);
    EXPECT_EQ(area.convert(3, BindKind::Text, true, cells::nullText(), 1, &cut), RowNullKey);
    // A surrogate pair across the slot's end is not cut in two.
    const QString nonBmp = QString(19, 'x') + QString::fromUcs4(U"\U0001F600");
    QByteArray pairCell(1 + 42, 0);
    cells::writeTextCell(pairCell.data(), nonBmp.constData(), uint32_t(nonBmp.size()));
    EXPECT_EQ(area.convert(3, BindKind::Text, false, pairCell.constData(), 0, &cut), RowTooLong);
    // The text has 19 + 2 = 21 units and the slot holds 20. Unit 20 is the first half of the pair,
    // so the cut moves back to 19 units, which is 38 bytes.
    EXPECT_EQ(*area.length(3, 0), 38u);
}
