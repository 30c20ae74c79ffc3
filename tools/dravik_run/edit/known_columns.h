// The columns an action is known to hand on, from its settings alone, for
// the column choices of the next action's editor.
#pragma once

#include <QStringList>

class ActionItem;

// The output columns of the action given its input columns: writers and
// per-row statements pass their input on with their status columns; a
// result set is known only once it runs (an empty list).
QStringList columnsAfter(ActionItem* action, const QStringList& input);
