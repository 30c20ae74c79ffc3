#include "run_settings.h"

#include "host/action_item.h"

QString RunSettings::text(const QString& setting)
{
    bool complete = true;
    const QString value = action->expandString(setting, &complete);
    take(complete);
    return value;
}

QString RunSettings::secret(const QString& setting)
{
    bool complete = true;
    const QString value = action->expandSecret(setting, &complete);
    take(complete);
    return value;
}

QString RunSettings::file(const QString& setting)
{
    bool complete = true;
    const QString value = action->expandFile(setting, &complete);
    take(complete);
    return value;
}

QStringList RunSettings::columns(const QStringList& list)
{
    if (list.size() == 1 && list.first().startsWith(QLatin1Char('>')))
        return text(list.first()).split(QLatin1Char(','), Qt::SkipEmptyParts);
    return list;
}

void RunSettings::take(bool complete)
{
    // The host has logged the unknown variable and failed the run.
    if (!complete)
        whole = false;
}
