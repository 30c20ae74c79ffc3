// Whether the writer's table setting is an Oracle table reference: the only
// text of a setting that goes into the SQL as written.
#pragma once

#include <QString>

// One to three names joined by '.' (schema.table, table@ is not one), blanks
// allowed around each name; a name is plain (a letter, then letters, digits,
// '_', '$' and '#'; letters beyond ASCII count) or double-quoted (any
// characters but '"' and NUL, at least one).
bool isOracleTableReference(const QString& table);
