// What the COBOL editor tests answer in place of message boxes and file
// dialogs, and what they were asked.
#pragma once

#include "cobol/editor/cobol_editor_prompts.h"

#include <QString>
#include <QStringList>
#include <QVector>

struct PromptRecorder {
    struct Prompt {
        PromptKind kind;
        QString title;
        QString text;
    };
    struct FileChoice {
        QString caption, folder, filter;
        bool forSaving;
    };
    QVector<Prompt> prompts;
    QVector<FileChoice> choices;
    QStringList nextFiles;   // answers of the file dialogs, in order; none left: cancelled
    bool answerYes = true;

    PromptRecorder()
    {
        setCobolPromptHook([this](QWidget*, PromptKind kind, const QString& title, const QString& text) {
            prompts.append({kind, title, text});
            return answerYes;
        });
        setCobolFileChoiceHook([this](QWidget*, const QString& caption, const QString& folder, const QString& filter,
                                      bool forSaving) {
            choices.append({caption, folder, filter, forSaving});
            return nextFiles.isEmpty() ? QString() : nextFiles.takeFirst();
        });
    }
    ~PromptRecorder()
    {
        setCobolPromptHook(nullptr);
        setCobolFileChoiceHook(nullptr);
    }
};
