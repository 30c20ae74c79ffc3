// What a writer does with what its input pin gave: write the row, end
// normally, or abandon the pending rows. One rule for the three writers.
#pragma once

class ActionItem;
class OneRow;

namespace writerinput {

enum class Step {
    Row,       // a row to write
    End,       // the input ended with the run still going: write what waits
    Abandoned, // the run stopped or failed (here or upstream): whatever waits
               // is neither sent nor committed, and nothing more is taken
};

// row: what getNextRowFromInPin gave (null at the end of input); stopAsked:
// the writer's own stop request. A null row of a run that is no longer
// running is no end of input: an upstream failure or a stop ended it.
Step next(const ActionItem& writer, const OneRow* row, bool stopAsked = false);

} // namespace writerinput
