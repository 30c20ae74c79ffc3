// A run of a document's actions under a RunMonitor, as the command line and
// the editing window both start it: the monitor watches, the input's waits
// end on its stop, the run loop pulls the rows through, the monitor stops.
#pragma once

#include <QVector>
#include <atomic>
#include <functional>

class ActionItem;
class CsvReader;
class CsvWriter;
class GlobalParameters;
class RowObserver;
class RowSource;
class RunMonitor;

struct WatchedRun {
    WatchedRun(GlobalParameters* parameters, const QVector<ActionItem*>& actions, CsvReader* input,
               std::atomic<long long>* rowsOut)
        : parameters(parameters), actions(actions), input(input), rowsOut(rowsOut)
    {
    }

    GlobalParameters* parameters;
    QVector<ActionItem*> actions;
    CsvReader* input;                   // may be null
    RowSource* inputRows = nullptr;     // what the first action reads; null: the input itself
    CsvWriter* output = nullptr;        // null: count the rows only
    RowObserver* observer = nullptr;    // may be null
    std::atomic<long long>* rowsOut;
    long long* rejectedRows = nullptr;  // may be null
    bool showProgress = false;
    bool handleSignals = true;          // false: only requestStop stops the run
    // Told the monitor once it watches, and null before it stops, for
    // whoever stops the run from another thread; may be empty.
    std::function<void(RunMonitor*)> watching;
};

struct WatchedRunEnd {
    bool watched = false; // false: the monitor could not start and nothing ran
    bool ok = false;      // what the run loop answered
    bool stopped = false; // a stop was asked for
    double seconds = 0;
};

WatchedRunEnd runWatched(const WatchedRun& run);
