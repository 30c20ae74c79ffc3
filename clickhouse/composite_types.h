// Types whose values the server writes and reads in TabSeparated as their
// own text (quoted parts and their escapes included), not escaped again.
#pragma once

#include <QByteArray>

inline bool isCompositeType(const QByteArray& type)
{
    return type.startsWith("Array(") || type.startsWith("Tuple(") || type.startsWith("Nested(") ||
           type.startsWith("Map(");
}
