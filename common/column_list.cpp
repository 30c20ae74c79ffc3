#include "column_list.h"

#include "host/action_item.h"

QStringList expandColumnList(ActionItem* action, const QStringList& list)
{
    if (list.size() == 1 && list.first().startsWith(QLatin1Char('>')))
        return action->expandString(list.first()).split(QLatin1Char(','), Qt::SkipEmptyParts);
    return list;
}
