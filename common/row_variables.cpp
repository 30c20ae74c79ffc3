#include "row_variables.h"

#include "host/global_parameters.h"

QStringList unknownVariables(const GlobalParameters* params, const QString& text)
{
    QStringList unknown;
    int i = text.indexOf(QLatin1String("${"));
    while (i >= 0) {
        const int close = text.indexOf(QLatin1Char('}'), i + 2);
        if (close < 0)
            break;
        const QString name = text.mid(i + 2, close - i - 2);
        const bool known = name == QLatin1String("$") || (params && params->variables.contains(name))
                           || (!name.isEmpty() && qEnvironmentVariableIsSet(name.toLocal8Bit().constData()));
        if (!known && !unknown.contains(name))
            unknown.append(name);
        i = text.indexOf(QLatin1String("${"), close + 1);
    }
    return unknown;
}
