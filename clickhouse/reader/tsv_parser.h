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
// them. Escapes are decoded, UTF-8 becomes UTF-16, a byte that is not part
// of UTF-8 is the Latin-1 character of its value; a whole field "\N" is the
// NULL cell; fields past columns are dropped, missing ones are NULL. trim
// removes tabs, blanks and line breaks at both ends of each cell. A column
// marked in asItStands (if given) keeps its escapes: the server writes an
// array or tuple as its own text, whose quoting they are part of. notUtf8
// (if given, columns + 1 bytes) gets a 1 at a column, and at index columns,
// the first time a value of that column holds bytes that are not UTF-8.
// Returns -1, or the index of a column whose value is too long for one cell.
int parseTSVLine(const char* begin, const char* end, char* area, char** cells, int columns, bool trim,
                 const unsigned char* asItStands = nullptr, unsigned char* notUtf8 = nullptr);
