// The line of column types after the names: what tells it from a row.
#pragma once

// Whether the line (without its line feed) gives columnCount type names,
// one per TAB-separated field: each a name (any case), with its arguments
// in parentheses after it as the TabSeparated text has them.
bool isTypesLine(const char* begin, const char* end, int columnCount);
