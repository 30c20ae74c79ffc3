// Trying a record description the way readCobol will read it: a trial FDD
// file opened by the COBOL component, on an empty data file.
#pragma once

#include "fdd_text.h"

#include <QStringList>

struct CopybookCheck {
    bool ok = false;
    QStringList columns; // the column names, when ok
    QString error;       // the component's reason, when not ok
    bool noComponent = false; // the component could not be created
};

// settings' paths are ignored: the trial uses copybookFile and an empty data
// file of its own.
CopybookCheck checkCopybook(const QString& copybookFile, const FddSettings& settings);
