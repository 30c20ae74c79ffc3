// The run: each action's output pin 0 feeds the next one's input pin 0; the
// rows of the last one (or of the input, without actions) go to the output.
// Functions returning bool return true when they worked.
#pragma once

#include <QVector>
#include <atomic>

class ActionItem;
class CsvWriter;
class GlobalParameters;
class OneRow;
class RowSource;

// Sees the rows that go out, on the run's thread.
class RowObserver {
public:
    virtual ~RowObserver() = default;
    // A row of the last action (or of the input); valid during the call.
    virtual void take(const OneRow& row) = 0;
    // The run ended; shape tells the columns (null when none are known).
    virtual void finish(const OneRow* shape) = 0;
};

struct RunSetup {
    GlobalParameters* parameters = nullptr;
    QVector<ActionItem*> actions;
    RowSource* input = nullptr;           // rows for the first action; may be null
    const OneRow* inputShape = nullptr;   // the input's columns (for a header without rows)
    CsvWriter* output = nullptr;          // null: count the rows only
    const std::atomic<bool>* stop = nullptr;
    std::atomic<long long>* rowsOut = nullptr;
    std::atomic<bool>* flushDue = nullptr; // set: flush the output after this row
    RowObserver* observer = nullptr;      // may be null
    // Set at the end: rows the writers passed on as not written as asked
    // (ERROR, TOO_LONG, NULL_KEY, NOT_FOUND); may be null.
    long long* rejectedRows = nullptr;
};

// Inits every action, pulls the rows through, closes every action, and logs
// one line per writer with its rows counted by status. Returns false when the
// run failed (an init failed, an action or the input marked the run failed,
// the output could not be written).
bool runActions(const RunSetup& setup);
