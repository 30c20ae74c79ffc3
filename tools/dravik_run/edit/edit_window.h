// The window of dravik-run --edit: one tab per action of a document with the
// action's editor; actions added, removed and moved; Save and Save as; and
// runs of the document as the editors show it, with their rows and log.
// Functions returning bool return true when they worked.
#pragma once

#include "action_factory.h"
#include "document.h"

#include <QHash>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <memory>

class ActionItem;
class GlobalParameters;
class LogFeed;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class RunPanel;
class UpdateClassWidget;

class EditWindow : public QWidget {
    Q_OBJECT
public:
    // The actions given stay owned by the caller and must outlive the
    // window; those added in the window are the window's. inputColumns: the
    // columns the first action gets.
    EditWindow(const QString& documentPath, const Document& document, const QVector<ActionItem*>& actions,
               GlobalParameters* parameters, const QStringList& inputColumns, QWidget* parent = nullptr);
    ~EditWindow() override;

    // Stores what the editors show, writes the document; false with a
    // message when it could not be written.
    bool save(QString* error);
    // The same to another file, which becomes the document's file; relative
    // file names are rewritten so that they name the same files from there
    // (those holding a variable stay: movedSettingsKept names them).
    bool saveAs(const QString& path, QString* error);
    const QStringList& movedSettingsKept() const { return movedSettings; }
    // Whether the actions differ from what the document file holds (after
    // storing what the editors show).
    bool hasUnsavedChanges();

    // A new action of the registered type after the current tab; false when
    // no type has the name.
    bool addAction(const QString& typeName);
    // Removes the action, asking first when it has settings; false when the
    // user kept it.
    bool removeAction(int index);
    // Moves the action and its tab.
    void moveAction(int from, int to);
    // The input of runs and the columns it hands to the first action.
    void setInput(const QString& path, const QStringList& columns);

    QTabWidget* tabs() const { return tabWidget; }
    // The editor of an action, or null for an action without one.
    UpdateClassWidget* editor(int index) const { return editors.value(index); }
    const QVector<ActionItem*>& documentActions() const { return actions; }
    const QString& path() const { return documentPath; }
    RunPanel* runPanel() const { return panel; }
    // The window's commands by object name ("actionSave", "actionRun", ...).
    QAction* command(const char* name) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    // Returns the editor's own size (empty without an editor).
    QSize addTab(int index, ActionItem* action);
    void showPlaceholder(bool show);
    // Makes the window large enough for a new editor at its own size.
    void growToFit(const QSize& editorSize);
    void renumberTabs();
    // Forgets an action whose tab is gone (deleting it when the window
    // owns it): the last run no longer names it.
    void forgetAction(ActionItem* action);
    void onTabMoved(int from, int to);
    void updateCommands();
    void commitEditors();
    // Each action's column choices list what the action before it hands on.
    void refreshKnownColumns();
    // The actions' elements as the document would hold them now, one each.
    QStringList savedElements();
    QString savedTexts();
    bool hasSettings(ActionItem* action);
    void onSaveClicked();
    void onSaveAsClicked();
    void onInputChanged(const QString& path);
    void startRun();
    void onRunningChanged(bool running);
    void showState(const QString& text);
    void updateTitle();
    // Writes the actions to path with the document's comments where they
    // stood; afterwards the file's order is the document's.
    bool write(const QString& path, const QVector<ActionItem*>& written, QString* error);

    QString documentPath;
    Document document;
    QVector<ActionItem*> actions;
    // For each action, its index in the document as last read or saved (-1
    // for one added since), which places the document's comments.
    QVector<int> documentIndex;
    QVector<ActionItem*> owned;
    GlobalParameters* parameters;
    QStringList inputColumns;
    // The actions of the run going on or last run, and the columns each of
    // them handed on in the last run that ended.
    QVector<ActionItem*> ranActions;
    QHash<ActionItem*, QStringList> ranColumns;
    QVector<UpdateClassWidget*> editors;
    ActionFactory factory;
    QString factoryError;
    std::shared_ptr<LogFeed> log;
    QTabWidget* tabWidget = nullptr;
    QWidget* placeholder = nullptr;
    QSplitter* split = nullptr;
    RunPanel* panel = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* runButton = nullptr;
    QPushButton* stopButton = nullptr;
    QLabel* stateLabel = nullptr;
    QString lastSaved;
    QStringList movedSettings;
    bool closing = false;
};
