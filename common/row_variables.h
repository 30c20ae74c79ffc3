// Variables in text that comes with the rows (a statement per input row):
// there an unknown variable is a fault of that row, not of the run, so it is
// found before the host's expansion, which would fail the whole run.
#pragma once

#include <QString>
#include <QStringList>

class GlobalParameters;

// The names of the ${name} variables in text that neither the run's
// variables nor the environment define, each once, in the order they occur
// (${$} is a literal '$', never unknown). Empty when the host's expansion of
// text would succeed.
QStringList unknownVariables(const GlobalParameters* params, const QString& text);
