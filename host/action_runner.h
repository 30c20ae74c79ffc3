// Runs one action through the run protocol and offers its output pin 0 as a
// row source, so actions can be chained (pull model, one thread).
// Functions returning bool return true when they worked.
#pragma once

#include "row_source.h"

class ActionItem;

class ActionRunner : public RowSource {
public:
    explicit ActionRunner(ActionItem* action) : action(action) {}
    ~ActionRunner() override;

    // init and setComputeFunction; false when init failed (the action is closed).
    bool start();
    // Calls the routine until it produces a row on pin 0 or finishes; null at
    // the end. The action is closed once it finished.
    OneRow* nextRow() override;
    // Closes the action if it has not been closed yet.
    void finish();
    // Whether the action marked the run failed.
    bool failed() const;
    long long rowsOut() const { return produced; }

private:
    ActionItem* action;
    bool started = false;
    bool finished = false;
    bool closed = false;
    long long produced = 0;
};
