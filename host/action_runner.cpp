/*
 * Runs one action as a pull source: the first request for a row starts it unless start() already
 * did, and a request after the last row closes it.
 */
#include "action_runner.h"

#include "action_item.h"

ActionRunner::~ActionRunner()
{
    finish();
}

bool ActionRunner::start()
{
    started = true;
    if (action->init() != 0) {
        finished = true;
        finish();
        return false;
    }
    action->setComputeFunction();
    return true;
}

OneRow* ActionRunner::nextRow()
{
    if (!started && !start())
        return nullptr;
    while (!finished) {
        char result = action->computeFunction ? callComputeFunction(action) : char(1);
        bool ready = action->takeRowReady(0);
        if (result != 0)
            finished = true;
        // The last call may end the run and still mark a row, so that row is handed out first.
        if (ready) {
            ++produced;
            return action->getOutputRowForOutputPin(0);
        }
    }
    finish();
    return nullptr;
}

void ActionRunner::finish()
{
    if (closed || !started)
        return;
    closed = true;
    finished = true;
    action->close();
}

bool ActionRunner::failed() const
{
    return action->hasError
           || (action->globalParameters && action->globalParameters->runStatus == GlobalParameters::Failed);
}
