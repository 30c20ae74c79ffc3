// The run of readCobol: refused until the data-access layer is built.
#include "cobol_reader.h"

#include "common/not_runnable.h"

int CobolReader::init() { return refuseRun(this); }

void CobolReader::setComputeFunction()
{
    computeFunction = static_cast<ComputeFunction>(&CobolReader::refusedRow);
}

char CobolReader::refusedRow() { return 1; }
