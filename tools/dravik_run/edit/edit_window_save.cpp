// The edit window's saving: the actions' elements as the document holds
// them, Save, and Save as with relative file names following the document.
#include "edit_window.h"

#include "edit_file_settings.h"

#include "host/action_item.h"
#include "host/global_parameters.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTabWidget>
#include <QTextStream>

namespace {

QString typeOf(ActionItem* action)
{
    return QString::fromUtf8(action->getName());
}

} // namespace

QStringList EditWindow::savedElements()
{
    // Passwords in clear: a protected record differs at every writing.
    const bool inClear = parameters->passwordsInClear;
    parameters->passwordsInClear = true;
    QStringList elements;
    for (ActionItem* action : actions) {
        QString text;
        QTextStream out(&text);
        action->save(out, QString());
        out.flush();
        elements.append(text);
    }
    parameters->passwordsInClear = inClear;
    return elements;
}

QString EditWindow::savedTexts()
{
    return savedElements().join(QString());
}

bool EditWindow::hasUnsavedChanges()
{
    commitEditors();
    return savedTexts() != lastSaved;
}

bool EditWindow::write(const QString& path, const QVector<ActionItem*>& written, QString* error)
{
    Document placed = document;
    placed.comments = document.comments.reordered(documentIndex);
    if (!saveDocument(path, placed, written, error))
        return false;
    document.comments = placed.comments;
    for (int i = 0; i < documentIndex.size(); ++i)
        documentIndex[i] = i;
    return true;
}

bool EditWindow::save(QString* error)
{
    commitEditors();
    if (!write(documentPath, actions, error))
        return false;
    lastSaved = savedTexts();
    updateTitle();
    return true;
}

bool EditWindow::saveAs(const QString& path, QString* error)
{
    commitEditors();
    const QString from = document.folder;
    const QString to = QFileInfo(path).absolutePath();
    // Relative file names follow the document: each action naming one is
    // made anew from its element with the names made absolute, and saves
    // them relative to the new folder where they lie under it.
    QVector<ActionItem*> written = actions;
    QVector<int> remade;
    QStringList kept;
    const QString oldFolder = parameters->documentFolder;
    if (QDir(from) != QDir(to)) {
        const QStringList elements = savedElements();
        parameters->documentFolder = to; // the actions made anew save against it
        const bool inClear = parameters->passwordsInClear;
        parameters->passwordsInClear = true; // the elements hold passwords as typed
        for (int i = 0; i < actions.size(); ++i) {
            bool changed = false;
            QStringList held;
            const QString moved = followFileSettings(typeOf(actions[i]), elements[i], from, &held, &changed);
            for (const QString& setting : held)
                kept.append(QStringLiteral("%1: %2 %3").arg(i + 1).arg(typeOf(actions[i]), setting));
            ActionItem* fresh = changed ? factory.create(XMLNode::parseString(moved), parameters) : nullptr;
            if (fresh) {
                written[i] = fresh;
                remade.append(i);
            }
        }
        parameters->passwordsInClear = inClear;
    }
    if (!write(path, written, error)) {
        for (int i : remade)
            delete written[i];
        parameters->documentFolder = oldFolder;
        return false;
    }
    documentPath = path;
    parameters->documentFolder = document.folder = to;
    const int current = tabWidget->currentIndex();
    for (int i : remade) {
        ActionItem* old = actions[i];
        actions[i] = written[i];
        owned.append(written[i]);
        QWidget* page = tabWidget->widget(i);
        tabWidget->removeTab(i);
        editors.remove(i);
        delete page; // the editor goes before its action
        forgetAction(old);
        addTab(i, actions[i]);
    }
    if (!remade.isEmpty()) {
        renumberTabs();
        refreshKnownColumns();
        tabWidget->setCurrentIndex(current);
    }
    lastSaved = savedTexts();
    updateTitle();
    movedSettings = kept;
    return true;
}

void EditWindow::onSaveClicked()
{
    QString error;
    if (save(&error)) {
        showState(QStringLiteral("Saved to %1").arg(documentPath));
        return;
    }
    showState(QStringLiteral("Not saved"));
    QMessageBox::warning(this, QStringLiteral("Save"), QStringLiteral("The document was not saved:\n%1").arg(error));
}

void EditWindow::onSaveAsClicked()
{
    // A name given without a suffix gets ".xml" while the documents' filter
    // is chosen (and the question about replacing a file is asked for that
    // name).
    const QString documents = QStringLiteral("Documents (*.xml)");
    QFileDialog dialog(this, QStringLiteral("Save as"), documentPath,
                       documents + QStringLiteral(";;All files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, documents](const QString& filter) {
        dialog.setDefaultSuffix(filter == documents ? QStringLiteral("xml") : QString());
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    QString error;
    if (saveAs(path, &error)) {
        showState(QStringLiteral("Saved to %1").arg(documentPath));
        if (!movedSettings.isEmpty())
            QMessageBox::warning(this, QStringLiteral("Save as"),
                                 QStringLiteral("These file names hold a variable and stay as written; they are read "
                                                "relative to the document's new folder:\n%1")
                                     .arg(movedSettings.join(QLatin1Char('\n'))));
        return;
    }
    showState(QStringLiteral("Not saved"));
    QMessageBox::warning(this, QStringLiteral("Save as"), QStringLiteral("The document was not saved:\n%1").arg(error));
}

