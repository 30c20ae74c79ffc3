/*
 * Asks the system for the machine's name on the first call and returns that same string
 * afterwards.
 */
#include "default_host.h"

#include <QSysInfo>

QString defaultPostgresHost()
{
    static const QString name = QSysInfo::machineHostName();
    return name;
}
