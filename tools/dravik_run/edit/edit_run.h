// A run started from the editing window: the actions as the editors show
// them, made anew from their saved elements so that editing may go on, run
// on a worker thread through the program's run loop. Stopping it is what a
// signal does on the command line.
#pragma once

#include "edit_row_table.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <mutex>
#include <thread>

class ActionFactory;
class RunMonitor;

class EditRun {
public:
    struct Settings {
        const ActionFactory* factory = nullptr;
        QStringList elements; // the actions' elements as they save themselves, in order
        QHash<QString, QString> variables;
        QString documentFolder;
        double fileVersion = 4.11;
        QString input; // empty: no input rows
        int rowsShown = 1000;
    };

    explicit EditRun(const Settings& settings);
    ~EditRun(); // stops the run and waits for it
    EditRun(const EditRun&) = delete;
    EditRun& operator=(const EditRun&) = delete;

    void start();
    // Asks the run to stop (a second call: at once, ending the actions'
    // waits); returns at once.
    void stop();
    bool finished() const { return done.load(); }
    // Once finished: dravik-run's exit status for the same run (0 done,
    // 1 failed, 2 the document or the input could not be used, 130 stopped).
    int exitStatus() const { return status; }

    long long rowsIn() const { return inCount.load(std::memory_order_relaxed); }
    long long rowsOut() const { return outCount.load(std::memory_order_relaxed); }
    double elapsedSeconds() const;
    RowCollector& rows() { return collector; }
    // Once finished: the columns each action handed on, in the order of the
    // elements (empty for an action that built no output row).
    const QVector<QStringList>& outputColumns() const { return handedOn; }

private:
    int run();
    void setMonitor(RunMonitor* monitor);

    Settings settings;
    RowCollector collector;
    QVector<QStringList> handedOn;
    std::atomic<long long> inCount{0};
    std::atomic<long long> outCount{0};
    std::atomic<bool> done{false};
    std::atomic<long long> startedAt{0};
    std::atomic<long long> endedAt{0};
    int status = 0;
    std::mutex monitorMutex;
    RunMonitor* monitor = nullptr;
    bool stopWanted = false;
    std::thread thread;
};
