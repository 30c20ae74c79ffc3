// Shared constant cells and the writers' status cells.
#pragma once

#include "host/text_cell.h"

#include <QString>

namespace cells {

// Constant cells that every action points NULL and empty values at.
extern const char kNullText[1];   // 0x80
extern const char kEmptyText[1];  // 0x81
extern const char kNullNumber[8]; // all bits set
extern const char kNullInteger[4];

inline char* nullText() { return const_cast<char*>(kNullText); }
inline char* emptyText() { return const_cast<char*>(kEmptyText); }
inline char* nullNumber() { return const_cast<char*>(kNullNumber); }
inline char* nullInteger() { return const_cast<char*>(kNullInteger); }

// Status indices shared by the three writers.
enum Status { StatusOk = 0, StatusError = 1, StatusSkipped = 2 };

// A writer's table of status cells.
struct StatusTable {
    int count;
    char* const* cells;
    char* cell(int index) const { return cells[index]; }
};

const StatusTable& clickHouseStatus(); // OK ERROR SKIPPED
const StatusTable& oracleStatus();     // ... TOO_LONG NO_CHANGE NULL_KEY
const StatusTable& postgresStatus();   // ... TOO_LONG NO_STATUS NOT_FOUND

// The text of a text cell (null QString for NULL).
QString textCellToString(const char* cell);

} // namespace cells
