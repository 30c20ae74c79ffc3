// The writer's bind arrays: one slot per row and bound column for the
// values, lengths and indicators OCI reads a block of rows from, and the
// conversion of input cells into them.
// Functions returning bool return true when they worked.
#pragma once

#include "writer_plan.h"

#include <cstdint>
#include <memory>
#include <vector>

// Status indices of the writer's rows.
enum WriterStatus : uint8_t { RowOk = 0, RowError = 1, RowSkipped = 2, RowTooLong = 3, RowNoChange = 4, RowNullKey = 5 };

class BindArea {
public:
    // Arrays for rows rows of the plan's columns; false without memory.
    bool allocate(const WriterPlan& plan, uint32_t rows);
    void release();

    uint32_t rows() const { return rowCount; }
    int columns() const { return columnCount; }

    char* value(int column, uint32_t row) { return values[size_t(column)] + size_t(row) * slotSizes[size_t(column)]; }
    char* firstValue(int column) { return values[size_t(column)]; }
    oci::ub4* length(int column, uint32_t row) { return &lengths[size_t(row) * columnCount + column]; }
    oci::sb2* indicator(int column, uint32_t row) { return &indicators[size_t(row) * columnCount + column]; }
    uint32_t slot(int column) const { return slotSizes[size_t(column)]; }

    // What happened while converting a text value that did not fit.
    struct Truncation {
        bool happened = false;
        uint32_t bytes = 0; // of the whole value
    };

    // Writes the cell into row's slot of column; returns the row status it
    // causes (RowOk, RowNullKey, RowTooLong, or RowError for a text too long
    // for a numeric column's slot: a cut number would be another number, so
    // the slot gets a text no server reads as a number, and the row is
    // refused; a NULL key wins the report, the caller keeps the worst).
    uint8_t convert(int column, BindKind kind, bool isKey, const char* cell, uint32_t row, Truncation* cut);

private:
    uint32_t rowCount = 0;
    int columnCount = 0;
    std::vector<char*> values;
    std::vector<uint32_t> slotSizes;
    std::unique_ptr<char[]> valueMemory;
    std::vector<oci::ub4> lengths;
    std::vector<oci::sb2> indicators;
};
