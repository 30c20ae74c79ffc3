/*
 * Copies a text's characters into a new string, keeping null null.
 */
#include "detach.h"

QString detach(const QString& text)
{
    if (text.isNull())
        return QString();
    return QString(text.constData(), text.size());
}
