// The writers' row selection: every row, or only the rows whose cell in one
// column equals a value, as the cell's text would compare. The column and the
// value are resolved once; each row then costs one cell comparison.
// Functions returning bool return true when they worked.
#pragma once

#include "host/cell_header.h"

#include <QString>

#include <cstdint>

class OneRow;

class RowTest {
public:
    // Takes the column of the row named column and the text its cells must
    // equal; false when the row has no such column.
    bool resolve(const OneRow* row, const QString& column, const QString& value);
    // Whether a row of the resolved shape passes.
    bool passes(const char* const* cells) const;
    // The column tested, or -1 before resolve().
    int column() const { return index; }

private:
    int index = -1;
    cells::Kind kind = cells::Kind::Text;
    // A NULL cell reads as an empty text.
    bool nullMatches = false;
    // Whether some non-NULL cell can match: the value is the text of one
    // number (integer) cell, or any text for a text column.
    bool valueMatches = false;
    uint64_t numberBits = 0; // a number column: the one matching double's bits
    bool numberIsNan = false; // every NaN reads as "nan"
    uint32_t integer = 0;
    QString text;
};
