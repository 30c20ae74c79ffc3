// Whether the writer's table setting is an Oracle table reference: the only
// text of a setting that goes into the SQL as written.
#pragma once

#include <QString>

// A DML target as Oracle's grammar has it: [schema.]table, then either
// @dblink (names joined by '.', optionally @connection_qualifier) or
// PARTITION (name) / SUBPARTITION (name); blanks allowed between the parts.
// A name is plain (a letter, then letters, digits, '_', '$' and '#'; letters
// beyond ASCII count) or double-quoted (any characters but '"' and NUL, at
// least one). Nothing else: no second statement, comment or clause.
bool isOracleTableReference(const QString& table);
