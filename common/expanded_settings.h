// Every setting a run of each action expands, in one table, so that a run of
// several actions can check all of them before the first action opens,
// attaches or sends anything: an unknown variable in the last action's
// settings must not let the first one run its statement.
// Functions returning bool return true when they worked.
#pragma once

class ActionItem;

// Expands every setting the action's run will expand, as the run does (host
// variables, expressions, file names, ">" column lists, the password). False
// when one of them cannot be used: an unknown variable (logged by the host,
// naming it and the action) or a stored password that cannot be read; the
// run is then marked failed. Actions this table does not know pass.
[[nodiscard]] bool checkExpandedSettings(ActionItem* action);
