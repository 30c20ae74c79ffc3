// Where an action's input pin takes its rows from: the previous action of a
// run, or rows the host made (a file, a test).
#pragma once

class OneRow;

class RowSource {
public:
    virtual ~RowSource() = default;
    // The next row, or null at the end. The row and its cells stay valid until
    // the next call.
    virtual OneRow* nextRow() = 0;
};
