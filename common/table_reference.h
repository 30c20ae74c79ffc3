// A table setting read as a table reference: names joined by '.', blanks
// around each allowed. Each connector gives its own rule for one name (plain
// and quoted names differ between databases), so that only a reference goes
// into the SQL, never text that changes what the statement does.
#pragma once

#include <QString>

// Reads one name of the connector's syntax at i and moves i past it; false
// when none starts there.
typedef bool (*ReadName)(const QString& text, int& i);

// True when text is 1 to mostParts names joined by '.', and nothing else.
bool isTableReference(const QString& text, int mostParts, ReadName readName);

// Reads 1 to mostParts names joined by '.' at i (blanks before, between and
// after them skipped) and moves i past them and the blanks after; false when
// there is no name at i, or a '.' is not followed by one. Stops at the first
// other character, so that a connector can read what its grammar allows
// after the names.
bool readQualifiedName(const QString& text, int& i, int mostParts, ReadName readName);

// Moves i past blanks.
void skipReferenceBlanks(const QString& text, int& i);

// Blanks allowed around the names of a reference.
bool isReferenceBlank(QChar c);
