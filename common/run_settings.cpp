#include "run_settings.h"

#include "host/action_item.h"

QString RunSettings::text(const QString& setting)
{
    return expand(&ActionItem::expandString, setting);
}

QString RunSettings::secret(const QString& setting)
{
    return expand(&ActionItem::expandSecret, setting);
}

QString RunSettings::file(const QString& setting)
{
    return expand(&ActionItem::expandFile, setting);
}

QStringList RunSettings::columns(const QStringList& list)
{
    if (list.size() == 1 && list.first().startsWith(QLatin1Char('>')))
        return text(list.first()).split(QLatin1Char(','), Qt::SkipEmptyParts);
    return list;
}

QString RunSettings::expand(QString (ActionItem::*how)(const QString&, bool*), const QString& setting)
{
    bool complete = true;
    const QString value = (action->*how)(setting, &complete);
    // The host has logged the unknown variable and failed the run.
    if (!complete)
        whole = false;
    return value;
}
