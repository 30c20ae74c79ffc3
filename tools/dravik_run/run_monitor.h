// Watches a run from a thread of its own: SIGINT and SIGTERM stop it the way
// the host stops a run (runStatus leaves 2, wakeAll on every action, from
// another thread); a second one asks every action again to stop at once
// (ending a writer's wait for its last answer) and ends the program within a
// few seconds, the rows passed on written out, for actions that cannot be
// woken; a third ends it at once. Once a second the progress line is drawn
// and the output is asked to flush. A window stops a run the same way through
// requestStop.
// Functions returning bool return true when they worked.
#pragma once

#include <QVector>
#include <atomic>
#include <chrono>
#include <thread>

class ActionItem;
class GlobalParameters;

class RunMonitor {
public:
    RunMonitor(GlobalParameters* parameters, const QVector<ActionItem*>& actions);
    ~RunMonitor();
    RunMonitor(const RunMonitor&) = delete;
    RunMonitor& operator=(const RunMonitor&) = delete;

    // Installs the signal handlers (unless told not to) and starts the
    // thread; rowsOut is read for the progress line.
    bool start(bool showProgress, const std::atomic<long long>* rowsOut, bool handleSignals = true);
    // Ends the thread and restores the signals' default handling.
    void stop();
    // Stops the run as a signal does, from the watcher thread (the actions'
    // wakeAll may take a while); safe from any thread once started.
    void requestStop();
    // A second stop, as a second signal asks without ending the program:
    // the actions are woken again and end their waits (a writer waiting for
    // the answer to rows on their way).
    void requestStopAgain();

    bool stopRequested() const { return stopped.load(); }
    const std::atomic<bool>* stopFlag() const { return &stopped; }
    // Set once a second; whoever writes the output clears it and flushes.
    std::atomic<bool>* flushFlag() { return &flushDue; }
    // Becomes readable once a stop was asked for (for waits on input).
    int stopFd() const { return stopPipe[0]; }
    double elapsedSeconds() const;

private:
    void watch();
    void stopRun(int signal);
    void stopAgain();
    void showProgress();

    GlobalParameters* parameters;
    QVector<ActionItem*> actions;
    const std::atomic<long long>* rowsOut = nullptr;
    bool progress = false;
    bool running = false;
    bool signalsHandled = false;
    int stopPipe[2] = {-1, -1};
    std::atomic<bool> stopped{false};
    std::atomic<bool> flushDue{false};
    std::chrono::steady_clock::time_point startTime;
    std::thread thread;
};
