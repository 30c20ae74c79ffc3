// Names as they reach the writer's SQL: column names quoted the way the
// server parses a double-quoted identifier (a backslash escapes), and table
// settings accepted only when they are a table reference.
#pragma once

#include <QString>
#include <QStringList>

// A double quote, the name with every backslash and double quote escaped by
// a backslash, a double quote.
QString quoteClickHouseIdentifier(const QString& name);

// Whether the text (blanks around it allowed) is a table or database.table,
// each part a plain name (letters, digits, "_", not starting with a digit)
// or quoted with backquotes or double quotes.
bool isTableReference(const QString& text);

// The first name that occurs twice in the list, or a null string.
QString firstDuplicate(const QStringList& names);
