// What an action does when this build cannot run it.
#pragma once

#include "run_failure.h"

inline int refuseRun(ActionItem* action)
{
    return failRun(action, QStringLiteral("The action %1 cannot run in this build.")
                               .arg(QString::fromLatin1(action->getName())));
}
