// Column-list settings of the writers: a list of exactly one entry that
// starts with ">" is expanded as a whole and split at commas.
#pragma once

#include <QStringList>

class ActionItem;

// The list as a run uses it: a single entry starting with ">" expanded by
// the action (host variables) and split at commas, empty parts dropped; any
// other list as it is.
QStringList expandColumnList(ActionItem* action, const QStringList& list);
