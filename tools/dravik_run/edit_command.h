// dravik-run --edit: the editors of a document's actions in a window.
#pragma once

#include "document.h"

#include <QString>
#include <QVector>

class ActionItem;
class GlobalParameters;

// Shows the window until it is closed; returns the exit status (2 when the
// header of inputPath, the columns of the first action, cannot be read).
int editDocument(const QString& documentPath, const Document& document, const QVector<ActionItem*>& actions,
                 GlobalParameters* parameters, const QString& inputPath);

// Whether the arguments ask for the editors (they need a graphical
// application, which a run does without).
bool wantsEditor(int argc, char** argv);
