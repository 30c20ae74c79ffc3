// The harness itself, driven by a small action that exists only here.
#include "common/cells.h"
#include "common/run_failure.h"
#include "host/row_buffer.h"
#include "support/action_harness.h"

#include <gtest/gtest.h>

#include <QTextStream>
#include <atomic>
#include <thread>

using namespace harness;

namespace {

// Passes its input rows on with an added text column "tag" made in its own
// RowBuffer. The flags make it misbehave the ways the harness must catch.
class TagAction : public ActionItem {
public:
    // EmitPreviousInput hands out pointers from the input row before, KeepCellPastReset reuses a
    // tag cell after its buffer was reset, and FailOnRow fails the run when count reaches failAt.
    enum Fault { None, EmitPreviousInput, KeepCellPastReset, FailOnRow };
    TagAction(GlobalParameters* gp, Fault fault = None) : ActionItem(XMLNode(), gp), fault(fault) {}

    const char* getName() override { return "tagTest"; }
    void save(QTextStream& out, const QString& indent) override
    {
        saveAI(out, indent, 1.0);
        out << "/>\n";
    }
    ActionItem* createFromXML(XMLNode, GlobalParameters* gp) override { return new TagAction(gp); }
    void setComputeFunction() override { computeFunction = static_cast<ComputeFunction>(&TagAction::firstRow); }
    void wakeAll() override { woken = true; }
    int close() override
    {
        ++closes;
        return 0;
    }

    // Atomic because wakeAll() may be called from another thread while the test reads the flag.
    std::atomic<bool> woken{false};
    int closes = 0;
    int failAt = -1;

private:
    // Lays out the output columns from the first input row, then makes nextRow the compute
    // function so that this happens once. A return of 0 means a row is ready, 1 that no more will
    // come.
    char firstRow()
    {
        OneRow* in = getNextRowFromInPin(0);
        if (!in)
            return 1;
        OneRow* out = getOutputRowForOutputPin(0);
        out->copyFrom(in);
        out->setNumberOfColumns(in->sz() + 1);
        out->setColName(in->sz(), "tag");
        computeFunction = static_cast<ComputeFunction>(&TagAction::nextRow);
        return passOn(in);
    }

    char nextRow()
    {
        // A stop changes runStatus, so the check ends the run before another input row is taken.
        if (globalParameters && globalParameters->runStatus != GlobalParameters::Running)
            return 1;
        OneRow* in = getNextRowFromInPin(0);
        if (!in)
            return 1;
        return passOn(in);
    }

    char passOn(OneRow* in)
    {
        if (fault == FailOnRow && count == failAt)
            return failRun(this, "row failed");
        OneRow* out = getOutputRowForOutputPin(0);
        char** cellArray = out->getAllColForWrite();
        char** inCells = in->getAllColForWrite();
        // The first row has no predecessor, so previous is empty and the sizes differ; the fault
        // therefore begins at output row 1.
        for (int i = 0; i < in->sz(); ++i)
            cellArray[i] = (fault == EmitPreviousInput && previous.size() == in->sz()) ? previous[i] : inCells[i];
        // Only the pointers are copied, not the cells, so they go stale once the next input row is
        // taken.
        previous = QVector<char*>(inCells, inCells + in->sz());
        // The reset ends the life of the tag cell of the row before, so a new cell must follow it.
        // With KeepCellPastReset the first row still makes a cell; later rows reset the buffer and
        // hand out the old pointer.
        if (fault != KeepCellPastReset || !kept) {
            buffer.reset();
            QString tag = QString("row %1").arg(count);
            // The text takes two bytes per UTF-16 unit: "row 0" needs 10 bytes after the header.
            char* cell = buffer.alloc(size_t(cells::headerSize(tag.size() + 1) + 2 * tag.size()));
            cells::writeTextCell(cell, tag.constData(), uint32_t(tag.size()));
            kept = cell;
        } else {
            buffer.reset();
        }
        cellArray[in->sz()] = kept;
        ++count;
        // Comes last, when all cells of the row, the tag included, are in place.
        setRowReadyForOutput(0);
        return 0;
    }

    Fault fault;
    RowBuffer buffer{256};
    QVector<char*> previous;
    char* kept = nullptr;
    int count = 0;
};

QVector<Row> someRows(int n)
{
    QVector<Row> rows;
    // The value is NULL for rows 0, 3, 6 and so on, and i * 0.5 otherwise. The note is an empty
    // text in row 1 and NULL elsewhere, so a mix-up of empty and NULL shows.
    for (int i = 0; i < n; ++i)
        rows.append(Row{text(QString("t%1").arg(i)), i % 3 ? number(i * 0.5) : null(), integer(uint32_t(i)),
                        i == 1 ? text("") : null()});
    return rows;
}

QVector<Column> someColumns()
{
    return {textColumn("name"), numberColumn("value"), integerColumn("count"), textColumn("note")};
}

TEST(ActionHarness, RunsTheWholeProtocolAndCollectsTypedRows)
{
    ActionHarness h;
    h.setInput(someColumns(), someRows(5));
    TagAction action(&h.params);
    RunResult r = h.run(&action);
    EXPECT_EQ(r.initResult, 0);
    EXPECT_TRUE(r.trap.isEmpty()) << r.trap.toStdString();
    EXPECT_EQ(r.columnNames, (QStringList{"name", "value", "count", "note", "tag"}));
    // The tag column was given no meta type and reports -1, as the text columns do.
    EXPECT_EQ(r.metaTypes, (QVector<int>{-1, 70, 75, -1, -1}));
    ASSERT_EQ(r.rows.size(), 5);
    EXPECT_EQ(r.rows[0], (Row{text("t0"), null(), integer(0), null(), text("row 0")}));
    EXPECT_EQ(r.rows[1], (Row{text("t1"), number(0.5), integer(1), text(""), text("row 1")}));
    EXPECT_EQ(r.rows[4][4], text("row 4"));
    EXPECT_EQ(action.closes, 1);
    EXPECT_EQ(r.runStatus, GlobalParameters::Running);
    EXPECT_FALSE(r.hasError);
}

TEST(ActionHarness, CatchesAnInputCellUsedAfterTheNextRowWasTaken)
{
    ActionHarness h;
    h.setInput(someColumns(), someRows(3));
    TagAction action(&h.params, TagAction::EmitPreviousInput);
    RunResult r = h.run(&action);
    EXPECT_TRUE(r.trap.startsWith("stale cell at output row 1")) << r.trap.toStdString();
}

TEST(ActionHarness, CatchesACellKeptPastItsBufferReset)
{
    ActionHarness h;
    h.setInput(someColumns(), someRows(3));
    TagAction action(&h.params, TagAction::KeepCellPastReset);
    RunResult r = h.run(&action);
    // The input cells are passed on correctly here, so the trap must name the tag column, at the
    // second row, where the old cell is first reused.
    EXPECT_EQ(r.trap, QString("stale cell at output row 1, column tag"));
}

TEST(ActionHarness, ReportsFailureLogAndStatus)
{
    ActionHarness h;
    h.setInput(someColumns(), someRows(5));
    TagAction action(&h.params, TagAction::FailOnRow);
    // Rows 0 and 1 pass before the failure at count 2, hence the two rows expected below.
    action.failAt = 2;
    RunResult r = h.run(&action);
    EXPECT_EQ(r.rows.size(), 2);
    EXPECT_EQ(r.runStatus, GlobalParameters::Failed);
    EXPECT_TRUE(r.hasError);
    EXPECT_EQ(r.logTexts(1), QStringList{"row failed"});
}

TEST(ActionHarness, StopsARunFromAnotherThread)
{
    ActionHarness h;
    h.setInput(someColumns(), someRows(100));
    TagAction action(&h.params);
    RunOptions options;
    // The stop comes from another thread, so a few more rows may pass before it takes effect. The
    // test therefore accepts 10 to 99 rows instead of an exact number.
    options.stopAfterRows = 10;
    std::thread::id mainThread = std::this_thread::get_id();
    bool sawStop = false;
    // The callback runs on the thread that called run(), which is why sawStop can be a plain bool.
    // It becomes true only if a call still finished after wakeAll().
    options.afterCall = [&](const RunResult&) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        if (action.woken)
            sawStop = true;
    };
    RunResult r = h.run(&action, options);
    EXPECT_TRUE(action.woken);
    EXPECT_TRUE(sawStop);
    EXPECT_LT(r.rows.size(), 100);
    EXPECT_GE(r.rows.size(), 10);
    EXPECT_EQ(r.runStatus, GlobalParameters::Stopped);
}

// firstRow returns 1 before it sets up any output, and the harness must still close the action
// exactly once.
TEST(ActionHarness, EmptyInputGivesNoRows)
{
    ActionHarness h;
    h.setInput(someColumns(), {});
    TagAction action(&h.params);
    RunResult r = h.run(&action);
    EXPECT_TRUE(r.rows.isEmpty());
    EXPECT_EQ(action.closes, 1);
}

} // namespace
