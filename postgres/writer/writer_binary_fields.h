// Values in the binary forms of their columns' types, for COPY ... FROM STDIN
// (FORMAT binary). Input cells of any kind are read as the server would read
// their text (the CSV COPY sends that text): a value the column's type cannot
// take is refused here, with the server's wording, before anything is sent.
#pragma once

#include "postgres/libpq_api.h"
#include "writer_values.h"

#include <QString>
#include <cstddef>
#include <cstdint>

namespace pgwriter {

// The binary form a column's values take.
enum class BinaryField : uint8_t { Bool, Int2, Int4, Int8, Float4, Float8, Numeric, Text, Jsonb, Uuid };

// The form for a column of the given type; false for a type without one
// here (dates and times, arrays, ...: the CSV COPY takes those).
bool binaryFieldOf(Oid type, BinaryField* field);

// What starts and what ends the data of every binary COPY.
extern const char kBinaryCopyHeader[19];
extern const char kBinaryCopyTrailer[2];

// The most bytes the field of cell takes, its length word included.
size_t binaryFieldBound(BinaryField field, Renderer kind, const char* cell);

// Writes the field of cell (length word, then the value; -1 for NULL) at
// out and returns its end. On a value the type cannot take it returns null
// with *written saying why: HasNul, or BadValue (binaryRefusal tells more).
char* writeBinaryField(BinaryField field, Renderer kind, const char* cell, char* out, Written* written);

// Why the value of cell was refused, in the server's words ("invalid input
// syntax for type integer: \"abc\"").
QString binaryRefusal(BinaryField field, Renderer kind, const char* cell);

} // namespace pgwriter
