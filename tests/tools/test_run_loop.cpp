// The run loop when a run is stopped or fails: it goes on taking rows until
// the routines end, so rows an action still passes on (a writer's rows that
// reached the table before the stop) come out.
#include "run_loop.h"

#include "common/cells.h"
#include "common/run_failure.h"
#include "host/action_item.h"
#include "host/global_parameters.h"

#include <gtest/gtest.h>

#include <QTextStream>

namespace {

// Passes on eight rows; after the third it ends the run the way given (as
// the monitor or a failing action would) and passes on what it still holds,
// two rows, before it ends like every routine of an ended run.
class HoldingAction : public ActionItem {
public:
    HoldingAction(GlobalParameters* gp, int endingStatus) : ActionItem(XMLNode(), gp), endingStatus(endingStatus) {}

    const char* getName() override { return "holdingTest"; }
    void save(QTextStream& out, const QString& indent) override
    {
        saveAI(out, indent, 1.0);
        out << "/>\n";
    }
    ActionItem* createFromXML(XMLNode, GlobalParameters* gp) override { return new HoldingAction(gp, endingStatus); }
    void setComputeFunction() override
    {
        OneRow* out = getOutputRowForOutputPin(0);
        out->setNumberOfColumns(1);
        out->setColName(0, QStringLiteral("c"));
        computeFunction = static_cast<ComputeFunction>(&HoldingAction::nextRow);
    }

private:
    char nextRow()
    {
        if (passed == 8)
            return 1;
        if (passed == 3) {
            if (endingStatus == GlobalParameters::Failed)
                failRun(this, QStringLiteral("failed after row 3"));
            else
                globalParameters->runStatus = endingStatus;
            held = 2;
        }
        if (globalParameters->runStatus != GlobalParameters::Running) {
            if (held == 0)
                return 1;
            --held;
        }
        getOutputRowForOutputPin(0)->getAllColForWrite()[0] = cells::emptyText();
        ++passed;
        setRowReadyForOutput(0);
        return 0;
    }

    int endingStatus;
    int passed = 0;
    int held = 0;
};

class Counter : public RowObserver {
public:
    void take(const OneRow&) override { ++rows; }
    void finish(const OneRow*) override {}
    int rows = 0;
};

} // namespace

TEST(RunLoop, RowsPassedOnAfterTheRunEndedComeOut)
{
    const struct {
        const char* name;
        int status;
        bool worked;
    } cases[] = {
        {"stopped", GlobalParameters::Stopped, true},
        {"failed", GlobalParameters::Failed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GlobalParameters parameters;
        HoldingAction action(&parameters, c.status);
        std::atomic<bool> stop{false};
        std::atomic<long long> rowsOut{0};
        std::atomic<bool> flushDue{false};
        Counter counter;
        RunSetup setup;
        setup.parameters = &parameters;
        setup.actions = {&action};
        setup.stop = &stop;
        setup.rowsOut = &rowsOut;
        setup.flushDue = &flushDue;
        setup.observer = &counter;
        EXPECT_EQ(runActions(setup), c.worked);
        // Rows 1 to 3, then the two it held; not rows 6 to 8.
        EXPECT_EQ(counter.rows, 5);
        EXPECT_EQ(rowsOut.load(), 5);
    }
}
