// Runs an action the way the host does and records what it produced.
//
// Input rows are built from typed values. When the next input row is handed
// out, the previous row's cells are overwritten with poison bytes, and every
// RowBuffer poisons what it frees on reset, so an action that emits an input
// cell it kept too long, or a cell it kept past its buffer's reset, produces
// poison; the harness reports that as a trap instead of a value.
#pragma once

#include "host/action_item.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <ostream>

namespace harness {

struct Value {
    enum Kind { Null, Text, Number, Integer };
    Kind kind = Null;
    QString text;
    double number = 0;
    uint32_t integer = 0;

    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }
    QString toString() const;
};

Value null();
Value text(const QString& t);
Value number(double d);
Value integer(uint32_t i);

using Row = QVector<Value>;

// The texts of a row's values, "<NULL>" for a null.
QStringList texts(const Row& row);

struct Column {
    QString name;
    int metaType = -1; // 70 number, 75 integer, else text
};
Column textColumn(const QString& name);
Column numberColumn(const QString& name);
Column integerColumn(const QString& name);

struct LogLine {
    int level;
    QString text;
};

struct RunResult {
    int initResult = -1;
    QStringList columnNames;
    QVector<int> metaTypes;
    QVector<Row> rows;
    QVector<LogLine> log;
    int runStatus = -1; // -1 when the action has no global parameters
    bool hasError = false;
    bool hasWarning = false;
    long long calls = 0;
    // Set when a trap fired: which one, at which output row and column.
    QString trap;

    QStringList logTexts(int level) const;
    bool logContains(const QString& part) const;
    int column(const QString& name) const { return columnNames.indexOf(name); }
};

struct RunOptions {
    // Stop the run from another thread (runStatus 3 and wakeAll) once this many
    // output rows were collected; -1: never.
    long long stopAfterRows = -1;
    // Stop the run from another thread after this many milliseconds; -1: never.
    int stopAfterMs = -1;
    // Give up (trap "too many calls") after this many routine calls.
    long long maxCalls = 100000000;
    // Called after every routine call with the output rows collected so far.
    std::function<void(const RunResult&)> afterCall;
};

// Options that run act once, after the call that brings the output to rows
// rows or more, and then set *done.
RunOptions onceAfterRows(size_t rows, std::function<void()> act, bool* done);

class ActionHarness {
public:
    ActionHarness();
    ~ActionHarness();

    // Global parameters to construct the actions under test with.
    GlobalParameters params;

    void setInput(const QVector<Column>& columns, const QVector<Row>& rows);
    // Runs init, setComputeFunction, the routines until one returns non-zero,
    // then close; collects the rows of output pin 0.
    RunResult run(ActionItem* action, const RunOptions& options = RunOptions());

private:
    QVector<Column> inputColumns;
    QVector<Row> inputRows;
};

// Decodes a cell of the given meta type; for cells that hold poison, sets
// *poisoned.
Value decodeCell(const char* cell, int metaType, bool* poisoned);

} // namespace harness

// Readable values in test failure messages.
void PrintTo(const harness::Value& v, std::ostream* os);
