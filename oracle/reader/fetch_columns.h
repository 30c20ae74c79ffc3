// How the reader fetches each result column: the define kind chosen from the
// described type, the arrays the rows are fetched into, and the memory that
// holds them for the whole run.
// Functions returning bool return true when they worked.
#pragma once

#include "oracle/oci_api.h"

#include <cstddef>
#include <cstdint>
#include <memory>

enum class FetchKind { Number, DateTime, Date, Raw, Text };

struct FetchMapping {
    FetchKind kind;
    uint32_t valueSize; // bytes of one fetched value
    oci::ub2 externalType;
};

// The define of a column of Oracle type code type and data size size.
FetchMapping mapFetchColumn(oci::ub2 type, oci::ub2 size, bool newMode, bool numIsFloat, int dateFormat);

struct FetchColumn {
    FetchMapping map;
    char* first = nullptr;   // value of row 0
    char* current = nullptr; // value of the row being emitted
    oci::ub2* lengths = nullptr;
    oci::ub2* codes = nullptr;
    char* dateCell = nullptr; // 35-byte cell of date columns
};

// The fetch block, the date cells and the RAW cell area; allocated once per
// run.
struct FetchMemory {
    std::unique_ptr<char[]> block;
    std::unique_ptr<char[]> dates;
    std::unique_ptr<char[]> raw;
    size_t rawBytes = 0;

    void release()
    {
        block.reset();
        dates.reset();
        raw.reset();
        rawBytes = 0;
    }
};

// Lays the columns' arrays out for rows rows and pre-fills the date cells.
// False when the memory cannot be had.
bool allocateFetchMemory(FetchColumn* columns, int count, uint32_t rows, FetchMemory* memory);

// Bytes of a date cell: one header byte and 17 code units.
constexpr int kDateCellBytes = 35;
