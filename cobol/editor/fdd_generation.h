// Making an FDD file from a copybook or from a whole COBOL program: the record
// description is tried through the COBOL component first, and nothing is
// written unless it reads.
#pragma once

#include "fdd_text.h"

#include <QString>
#include <QStringList>

struct FddRequest {
    QString input;        // copybook or program
    QString output;       // the FDD file to write
    bool inputIsCopybook = true;
    QString programFile;  // a program's file (its FD name) to describe; empty: the first sequential one
    // 0 fixed, 1 line sequential, 2 variable, 3 variable blocked; -1: fixed
    // for a copybook, what a program says of its file.
    int organization = -1;
    FddSettings settings; // layout options; paths and organisation are filled in
};

struct FddOutcome {
    bool ok = false;
    QString error;          // one message for the user when not ok
    QStringList columns;    // the columns readCobol will output
    QString dataPath;       // as the FDD names it
    QStringList written;    // files written (the FDD, and an extracted copybook)
};

// Why the output may not be written (it is the input, or the data file the
// FDD names, by its name or through a link), or empty.
QString refusedOutput(const FddRequest& request);

// Files the request would replace, for the caller to confirm.
QStringList filesToReplace(const FddRequest& request);

FddOutcome generateFdd(const FddRequest& request);
