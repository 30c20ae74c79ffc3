// Decoders that turn one PostgreSQL field value (text or binary format) into a
// row cell. Each makes at most one allocation from the reader's RowBuffer and
// stores the cell pointer in the slot; NULL and empty values point at the
// shared constant cells.
#pragma once

class RowBuffer;

using ValueDecoder = void (*)(RowBuffer& buffer, char** slot, const char* value, int length);

namespace pgdecode {

// What a decoder leaves in the slot when it cannot make the cell, for the
// reader to report: null for a text too long for one cell, noRoom() when the
// RowBuffer has no memory for it. Never a NULL cell: that would be a value.
inline char* noRoom()
{
    static char mark;
    return &mark;
}

// Text of any encoding the server sends, read as UTF-8.
void utf8Text(RowBuffer& buffer, char** slot, const char* value, int length);
// Text values: trimmed of blanks, tabs and NULs at both ends, or as they are.
void trimmedText(RowBuffer& buffer, char** slot, const char* value, int length);
void keptText(RowBuffer& buffer, char** slot, const char* value, int length);
// Bytes as upper-case hexadecimal digits.
void hex(RowBuffer& buffer, char** slot, const char* value, int length);
// Text-format bool: integer 0 or 1.
void boolText(RowBuffer& buffer, char** slot, const char* value, int length);
// The NULL text cell whatever the value.
void alwaysNull(RowBuffer& buffer, char** slot, const char* value, int length);

// Binary layouts.
void boolBinary(RowBuffer& buffer, char** slot, const char* value, int length);
void name(RowBuffer& buffer, char** slot, const char* value, int length);
void int2Number(RowBuffer& buffer, char** slot, const char* value, int length);
void int4Number(RowBuffer& buffer, char** slot, const char* value, int length);
void int8Number(RowBuffer& buffer, char** slot, const char* value, int length);
void int8Text(RowBuffer& buffer, char** slot, const char* value, int length);
void uint4Integer(RowBuffer& buffer, char** slot, const char* value, int length);
void float4Number(RowBuffer& buffer, char** slot, const char* value, int length);
void float8Number(RowBuffer& buffer, char** slot, const char* value, int length);
void mac6(RowBuffer& buffer, char** slot, const char* value, int length);
void mac8(RowBuffer& buffer, char** slot, const char* value, int length);
void inet(RowBuffer& buffer, char** slot, const char* value, int length);
void date(RowBuffer& buffer, char** slot, const char* value, int length);
void time(RowBuffer& buffer, char** slot, const char* value, int length);
void timeTz(RowBuffer& buffer, char** slot, const char* value, int length);
void timestampUtc(RowBuffer& buffer, char** slot, const char* value, int length);
void timestampLocal(RowBuffer& buffer, char** slot, const char* value, int length);
void numericText(RowBuffer& buffer, char** slot, const char* value, int length);
void numericNumber(RowBuffer& buffer, char** slot, const char* value, int length);

} // namespace pgdecode
