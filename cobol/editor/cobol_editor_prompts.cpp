// Message boxes and file dialogs of the COBOL editor, or their hooks.
#include "cobol_editor_prompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

// Shows the editor's message boxes and file dialogs, or lets a hook answer in their place when one
// is set. Each accessor keeps one hook for the whole process in a local static, built on first
// use, so a setter works however early it is called. Nothing locks the hooks while they are
// replaced or called, so set them on the thread that shows the prompts.
PromptHook& promptHook()
{
    static PromptHook hook;
    return hook;
}

FileChoiceHook& fileChoiceHook()
{
    static FileChoiceHook hook;
    return hook;
}

} // namespace

void setCobolPromptHook(PromptHook hook)
{
    promptHook() = std::move(hook);
}

void setCobolFileChoiceHook(FileChoiceHook hook)
{
    fileChoiceHook() = std::move(hook);
}

bool cobolPrompt(QWidget* parent, PromptKind kind, const QString& title, const QString& text)
{
    if (promptHook())
        return promptHook()(parent, kind, title, text);
    switch (kind) {
    case PromptKind::Question:
        // Only Yes counts as consent; it is not the default button, so a stray Enter answers No.
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
               QMessageBox::Yes;
    case PromptKind::Error:
        QMessageBox::critical(parent, title, text);
        return false;
    default:
        QMessageBox::information(parent, title, text);
        return false;
    }
}

QString chooseCobolFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                        bool forSaving)
{
    if (fileChoiceHook())
        return fileChoiceHook()(parent, caption, folder, filter, forSaving);
    return forSaving ? QFileDialog::getSaveFileName(parent, caption, folder, filter)
                     : QFileDialog::getOpenFileName(parent, caption, folder, filter);
}
