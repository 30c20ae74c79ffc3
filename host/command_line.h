// Command-line helpers.
#pragma once

#include <QString>
#include <QStringList>

// Splits a command line into arguments: blanks (space, tab, line breaks)
// separate them; double or single quotes group, and quoted parts join the
// text next to them ("" alone is an empty argument); a backslash outside
// single quotes takes the next character literally. An unclosed quote runs to
// the end.
QStringList commandLineToSL(const QString& commandLine);
