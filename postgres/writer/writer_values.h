// How the writer turns cells into statement text, COPY data and statement
// parameters. Values are written straight into the caller's memory.
#pragma once

#include "writer_text_buffer.h"

#include <cstdint>

class RowBuffer;

namespace pgwriter {

// Text renderer of a column, chosen by its input meta type.
enum class Renderer : uint8_t { Number, Integer, Text };
Renderer rendererOfMeta(int metaType);

// Where a value is written.
enum class TextForm : uint8_t {
    Sql,          // SQL literal, apostrophes doubled; NULL as null
    SqlBackslash, // as Sql for a server that reads backslashes in '' literals
    Csv           // CSV field quoted with apostrophes; NULL as nothing
};

// Result of writing one value.
// BadValue: a value its column's type cannot take (binary COPY).
enum class Written : uint8_t { Done, HasNul, NoMemory, BadValue };

// Appends the value of cell in the given form. A text value holding a NUL
// character is not written (HasNul); the caller drops the row's part.
Written renderValue(TextBuffer& out, Renderer kind, const char* cell, TextForm form, int blockRows, int rowsInBlock);

// CSV COPY fields, for a whole row at once: the most bytes the field of cell
// takes, then the field itself written at out (nothing for NULL). Returns the
// end of the field, or null at a NUL character.
size_t csvFieldBound(Renderer kind, const char* cell);
char* writeCsvField(Renderer kind, const char* cell, char* out);

// The shortest text of value that reads back to the same double, into out
// (at least 32 bytes), the same under any locale; NaN and the infinities in the
// forms the server reads: NaN, Infinity, -Infinity. Returns the length.
int formatNumber(double value, char* out);
// "%u" into out (at least 11 bytes); returns the length.
int formatInteger(uint32_t value, char* out);

// UTF-8 of count UTF-16LE code units at units (unaligned) into out, which
// holds at least 3 * count (6 * count with doubling) bytes. Surrogate pairs
// become four-byte sequences, lone surrogates their three-byte form. With
// quote set, every apostrophe is doubled; with backslash set, every backslash.
// Returns the bytes written, or -1 at a NUL code unit.
long toUtf8(const char* units, uint32_t count, char* out, bool quote, bool backslash);

// Statement parameter of a prepared operation.
enum class Parameter : uint8_t {
    BinaryFloat8, // number cell into a float8 column: 8 bytes, most significant first
    NumberText,
    IntegerText,
    Text
};

// Sets *value to the parameter's bytes (in arena) or to null for NULL.
Written convertParameter(Parameter kind, const char* cell, RowBuffer& arena, const char** value);

} // namespace pgwriter
