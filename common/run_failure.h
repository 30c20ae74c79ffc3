// The one way an action reports that its run failed.
#pragma once

#include "host/action_item.h"
#include "host/main_ui.h"

// Marks the run failed without a log line (the message was logged already).
inline void markRunFailed(ActionItem* action)
{
    if (action->globalParameters)
        action->globalParameters->runStatus = GlobalParameters::Failed;
    action->hasError = true;
}

// Logs the text at level 1, marks the run failed and returns 1, the value a
// routine or init returns on failure.
inline char failRun(ActionItem* action, const QString& text)
{
    MainUI::addLog(1, text);
    markRunFailed(action);
    return 1;
}
