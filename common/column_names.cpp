#include "column_names.h"

#include "host/main_ui.h"

QString quoteIdentifier(const QString& name)
{
    QString quoted;
    quoted.reserve(name.size() + 2);
    quoted += QLatin1Char('"');
    for (QChar c : name) {
        if (c == QLatin1Char('"'))
            quoted += QLatin1Char('"');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

bool acceptColumnNames(bool allowStrangeChars, const QStringList& names)
{
    for (const QString& name : names) {
        if (!allowStrangeChars
            && (name.contains(QLatin1Char(' ')) || name.contains(QLatin1Char('-')) || name.contains(QLatin1Char('\''))
                || name.contains(QLatin1Char('"')))) {
            MainUI::addLog(1, QStringLiteral("ERROR: column name '%1' contains a ' ','-',''','\"' char.\n").arg(name));
            return false;
        }
        if (name.compare(QLatin1String("key"), Qt::CaseInsensitive) == 0) {
            MainUI::addLog(1, QStringLiteral("ERROR: one column is named 'key'.\n"));
            return false;
        }
    }
    return true;
}
