// The message boxes and file dialogs of the COBOL editor and the FDD dialog,
// and hooks that answer them instead (for tests and hosts without a screen).
#pragma once

#include <QString>
#include <functional>

class QWidget;

enum class PromptKind { Information, Error, Question };

// Returns the answer to a question (true: yes); ignored otherwise.
using PromptHook = std::function<bool(QWidget* parent, PromptKind kind, const QString& title, const QString& text)>;
// Returns the chosen file, empty when cancelled.
using FileChoiceHook = std::function<QString(QWidget* parent, const QString& caption, const QString& folder,
                                             const QString& filter, bool forSaving)>;

// Empty hooks show the real boxes and dialogs again.
void setCobolPromptHook(PromptHook hook);
void setCobolFileChoiceHook(FileChoiceHook hook);

bool cobolPrompt(QWidget* parent, PromptKind kind, const QString& title, const QString& text);
QString chooseCobolFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                        bool forSaving);
