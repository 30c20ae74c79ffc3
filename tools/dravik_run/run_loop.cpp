#include "run_loop.h"

#include "csv_writer.h"
#include "writer_statuses.h"

#include "common/expanded_settings.h"

#include "host/action_item.h"
#include "host/action_runner.h"
#include "host/main_ui.h"

#include <memory>
#include <new>
#include <vector>

namespace {

void markFailed(GlobalParameters* parameters)
{
    if (parameters->runStatus != GlobalParameters::Stopped)
        parameters->runStatus = GlobalParameters::Failed;
}

} // namespace

bool runActions(const RunSetup& setup)
{
    GlobalParameters* parameters = setup.parameters;
    std::vector<std::unique_ptr<ActionRunner>> runners;
    std::vector<std::unique_ptr<WriterStatuses>> writers;
    RowSource* source = setup.input;
    for (ActionItem* action : setup.actions) {
        if (source)
            action->setInputSource(0, source);
        runners.push_back(std::make_unique<ActionRunner>(action));
        source = runners.back().get();
        if (WriterStatuses::isWriter(action)) {
            writers.push_back(std::make_unique<WriterStatuses>(action, source));
            source = writers.back().get();
        }
    }

    parameters->runStatus = GlobalParameters::Running;
    bool failed = false;
    // Every action's settings are whole before the first action opens or
    // sends anything: an action earlier in the document would otherwise
    // run its statement before a later one finds an unknown variable.
    for (ActionItem* action : setup.actions) {
        if (!checkExpandedSettings(action)) {
            failed = true;
            break;
        }
    }
    for (auto& runner : runners) {
        if (failed)
            break;
        if (setup.stop->load())
            break;
        if (!runner->start()) {
            failed = true;
            break;
        }
    }

    CsvWriter* output = setup.output;
    long long rows = 0;
    // Memory that cannot be had anywhere in the row path fails the run.
    // A stop or a failure does not end this loop: the routines end the run,
    // and what they still pass on (a writer's rows that reached the table
    // before the stop) comes out with its status.
    if (!failed && source) try {
        for (;;) {
            OneRow* row = source->nextRow();
            if (!row)
                break;
            if (output) {
                if (!output->headerWritten() && !output->writeHeader(*row))
                    break;
                if (!output->writeRow(*row))
                    break;
                // Rows that trickle in still show up about once a second.
                if (setup.flushDue->load(std::memory_order_relaxed)) {
                    setup.flushDue->store(false, std::memory_order_relaxed);
                    if (!output->flush())
                        break;
                }
            }
            if (setup.observer)
                setup.observer->take(*row);
            setup.rowsOut->store(++rows, std::memory_order_relaxed);
        }
    } catch (const std::bad_alloc&) {
        MainUI::addLog(1, QStringLiteral("not enough memory after %1 output rows: the run stopped").arg(rows));
        failed = true;
        markFailed(parameters);
    }

    // The actions are closed knowing the run failed.
    bool outputLogged = false;
    if (output && output->failed()) {
        MainUI::addLog(1, output->errorText());
        outputLogged = failed = true;
        markFailed(parameters);
    }

    for (auto& runner : runners) {
        runner->finish();
        if (runner->failed())
            failed = true;
    }

    if (setup.observer)
        setup.observer->finish(runners.empty() ? setup.inputShape : setup.actions.last()->getOutputRowForOutputPin(0));

    // Without rows the header still tells the columns.
    if (output && !output->headerWritten() && !output->failed()) {
        const OneRow* shape = runners.empty() ? setup.inputShape
                                              : setup.actions.last()->getOutputRowForOutputPin(0);
        if (shape && shape->sz() > 0)
            output->writeHeader(*shape);
    }
    if (output && !output->close()) {
        if (!outputLogged)
            MainUI::addLog(1, output->errorText());
        failed = true;
    }
    // What each writer did with the rows it passed on.
    long long rejected = 0;
    for (const auto& w : writers) {
        MainUI::addLog(3, w->summary());
        rejected += w->rejected();
    }
    if (setup.rejectedRows)
        *setup.rejectedRows = rejected;
    if (failed)
        markFailed(parameters);
    if (parameters->runStatus == GlobalParameters::Failed)
        failed = true;
    int expected = GlobalParameters::Running;
    parameters->runStatus.compare_exchange_strong(expected, GlobalParameters::Finished);
    return !failed;
}
