// The rows a writer passes on, counted by their status word, on the way to
// the next action or the output: a run ends with one line per writer
// ("upsertPostgre: 997 OK, 3 ERROR"), and --fail-on-rejected asks whether a
// row was not written as asked.
#pragma once

#include "host/row_source.h"

#include <QString>

class ActionItem;

class WriterStatuses : public RowSource {
public:
    // Whether the action passes its rows on with a status word.
    static bool isWriter(ActionItem* action);

    WriterStatuses(ActionItem* writer, RowSource* rows);
    OneRow* nextRow() override;

    // "upsertPostgre: 997 OK, 3 ERROR"; "upsertPostgre: no rows"; rows
    // without the status column (grouped transactions) are counted as such.
    QString summary() const;
    // Rows whose status says they were not written as asked: ERROR,
    // TOO_LONG, NULL_KEY, NOT_FOUND.
    long long rejected() const;

    static constexpr int kWords = 8;

private:
    void count(const OneRow& row);

    ActionItem* writer;
    RowSource* rows;
    QString statusName;
    int statusColumn = -2; // -2: not looked at yet, -1: none
    long long counts[kWords] = {};
    long long other = 0;   // a status cell holding no known word
    long long without = 0; // rows without the status column
};
