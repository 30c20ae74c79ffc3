// Parsing of one line of the TabSeparated format into text cells.
#pragma once

#include <cstddef>

// Bytes of cell area that a line of lineLength bytes needs at most.
inline size_t cellAreaNeeded(int columns, size_t lineLength)
{
    return (static_cast<size_t>(columns) + lineLength) * 4;
}

// Parses the line [begin, end) (its line feed left out) into columns text
// cells built in area (at least cellAreaNeeded bytes) and points cells at
// them. Escapes are decoded, UTF-8 becomes UTF-16; a whole field "\N" is the
// NULL cell; fields past columns are dropped, missing ones are NULL. trim
// removes tabs, blanks and line breaks at both ends of each cell. Returns -1,
// or the index of a column whose value is too long for one cell.
int parseTSVLine(const char* begin, const char* end, char* area, char** cells, int columns, bool trim);
