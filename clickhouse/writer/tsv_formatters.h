// Value formatters of the writer: each writes one cell as a TabSeparated
// field at pos, never past end, advances pos and returns true. When the room
// is too small it writes nothing and returns false (the batch is full).
#pragma once

// cell: the cell bytes; pos: where to write; end: the end of the batch.
using TsvFieldWriter = bool (*)(const char* cell, char*& pos, char* end);

// Number cell (meta type 70): the shortest text that reads back to the same
// double, NULL "\N".
[[nodiscard]] bool writeNumberField(const char* cell, char*& pos, char* end);
// Integer cell (meta type 75): "%u", NULL "\N".
[[nodiscard]] bool writeIntegerField(const char* cell, char*& pos, char* end);
// Text cell: UTF-8 with TAB, LF, CR and backslash escaped, NULL "\N".
[[nodiscard]] bool writeTextField(const char* cell, char*& pos, char* end);
// Text cell of an array or tuple column: UTF-8 as it stands, as the server
// reads such a field as the value's own text; NULL "\N".
[[nodiscard]] bool writeCompositeField(const char* cell, char*& pos, char* end);

TsvFieldWriter fieldWriterForMeta(int metaType);
