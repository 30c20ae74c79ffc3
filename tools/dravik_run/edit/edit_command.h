// dravik-run --edit: the editors of a document's actions in a window.
// Functions returning bool return true when they worked.
#pragma once

#include "document.h"

#include <QString>
#include <QStringList>
#include <QVector>

class ActionItem;
class GlobalParameters;

// The document to edit: the file's, or a new empty one when the file does
// not exist yet (in a folder that does); false with a message otherwise.
bool loadEditedDocument(const QString& path, Document* document, QString* error);

// The column names of a CSV file's header line ("-" cannot be used).
bool readInputHeader(const QString& path, GlobalParameters* parameters, QStringList* names, QString* error);

// Shows the window until it is closed; returns the exit status (2 when the
// header of inputPath, the columns of the first action, cannot be read).
int editDocument(const QString& documentPath, const Document& document, const QVector<ActionItem*>& actions,
                 GlobalParameters* parameters, const QString& inputPath);

// Whether the arguments ask for the editors (they need a graphical
// application, which a run does without).
bool wantsEditor(int argc, char** argv);
