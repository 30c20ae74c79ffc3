// The window of dravik-run --edit: one tab per action of a document with the
// action's editor, and a Save button that writes the document back.
#pragma once

#include "document.h"

#include <QStringList>
#include <QVector>
#include <QWidget>

class ActionItem;
class GlobalParameters;
class QLabel;
class QPushButton;
class QTabWidget;
class UpdateClassWidget;

class EditWindow : public QWidget {
    Q_OBJECT
public:
    // The actions stay owned by the caller and must outlive the window.
    // inputColumns: the columns the first action gets.
    EditWindow(const QString& documentPath, const Document& document, const QVector<ActionItem*>& actions,
               GlobalParameters* parameters, const QStringList& inputColumns, QWidget* parent = nullptr);
    ~EditWindow() override;

    // Stores what the editors show, writes the document; false with a
    // message when it could not be written.
    bool save(QString* error);
    // Whether the actions differ from what the document file holds (after
    // storing what the editors show).
    bool hasUnsavedChanges();

    QTabWidget* tabs() const { return tabWidget; }
    // The editor of an action, or null for an action without one.
    UpdateClassWidget* editor(int index) const { return editors.value(index); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void commitEditors();
    // Each action's column choices list what the action before it hands on.
    void refreshKnownColumns();
    // The actions' elements as the document would hold them now.
    QString savedTexts();
    void onSaveClicked();
    void showState(const QString& text);

    QString documentPath;
    Document document;
    QVector<ActionItem*> actions;
    GlobalParameters* parameters;
    QStringList inputColumns;
    QVector<UpdateClassWidget*> editors;
    QTabWidget* tabWidget = nullptr;
    QPushButton* saveButton = nullptr;
    QLabel* stateLabel = nullptr;
    QString lastSaved;
};
