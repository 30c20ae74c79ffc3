#include "run_settings.h"

#include "run_failure.h"
#include "stored_password.h"

#include "host/action_item.h"
#include "host/global_parameters.h"

QString RunSettings::text(const QString& setting)
{
    return expand(&ActionItem::expandString, setting);
}

QString RunSettings::secret(const QString& setting)
{
    // A password that was set but cannot be read must not become an empty
    // one: the client library would then log in with whatever password the
    // environment holds.
    if (isUnreadablePassword(setting)) {
        failRun(action, QStringLiteral("The password stored in '%1' cannot be read (a record written with other key "
                                       "words, a damaged one, or a password in clear without ep='0'): type it again "
                                       "and save the document.")
                            .arg(QLatin1String(action->getName())));
        whole = false;
        return QString();
    }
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

QString RunSettings::expand(QString (ActionItem::*how)(const QString&), const QString& setting)
{
    const QString value = (action->*how)(setting);
    // The host logs an unknown variable and fails the run (its only way of
    // telling): once the run has failed, nothing more is sent either way.
    if (action->hasError || (action->globalParameters && action->globalParameters->runStatus == GlobalParameters::Failed))
        whole = false;
    return value;
}
