// How each result column of the reader becomes cells: output meta type,
// decoder and NULL cell, chosen once per result from the type Oid.
#pragma once

#include "postgres/libpq_api.h"
#include "value_decoders.h"

struct DecodeFlags {
    bool binary = false;
    bool trim = true;
    bool numIsFloat = false;
    bool moneyIsFloat = false;
};

struct ColumnPlan {
    int metaType = -1; // 70, 75, or -1 for text
    ValueDecoder decoder = nullptr;
    char* nullCell = nullptr;
    bool recognised = true; // false: a binary type the reader cannot decode
    // A type to ask the server for in text (binary results): the text its
    // output function writes.
    bool serverText = false;
};

ColumnPlan planColumn(Oid type, const DecodeFlags& flags);

// Binary results: whether a column of type is asked of the server in text.
bool needsServerText(Oid type);
