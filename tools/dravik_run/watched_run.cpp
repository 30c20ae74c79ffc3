// Starts a watched run: the command line's and the editing window's run set-up.
#include "watched_run.h"

#include "csv_reader.h"
#include "csv_writer.h"
#include "run_loop.h"
#include "run_monitor.h"

WatchedRunEnd runWatched(const WatchedRun& run)
{
    WatchedRunEnd end;
    RunMonitor monitor(run.parameters, run.actions);
    if (!monitor.start(run.showProgress, run.rowsOut, run.handleSignals))
        return end;
    end.watched = true;
    if (run.input) {
        run.input->channel().setStopFd(monitor.stopFd());
        // Rows written so far reach the output while the input is idle.
        if (CsvWriter* output = run.output)
            run.input->channel().setIdleHook([output] { output->flush(); });
    }
    if (run.watching)
        run.watching(&monitor);

    RunSetup setup;
    setup.parameters = run.parameters;
    setup.actions = run.actions;
    setup.input = run.inputRows ? run.inputRows : run.input;
    setup.inputShape = run.input ? &run.input->shape() : nullptr;
    setup.output = run.output;
    setup.stop = monitor.stopFlag();
    setup.rowsOut = run.rowsOut;
    setup.flushDue = monitor.flushFlag();
    setup.observer = run.observer;
    setup.rejectedRows = run.rejectedRows;
    end.ok = runActions(setup);

    if (run.watching)
        run.watching(nullptr);
    end.seconds = monitor.elapsedSeconds();
    end.stopped = monitor.stopRequested();
    monitor.stop();
    return end;
}
