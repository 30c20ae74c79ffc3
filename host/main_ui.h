// The host's application-wide services: logging, document state and the
// column selection dialog.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class ActionItem;
class QWidget;
class DravikGraph;
class PinOutMetaData;

class MainUI {
public:
    // Levels: 1 error, 2 warning, 3 information, 4 debug.
    static void addLog(int level, const QString& text);
    // Logs the text for the action; non-zero asks the caller to stop.
    static int LoggingInsert(int level, ActionItem* action, const QString& text);
    // Job object for child processes (none on this platform).
    static void* getJobHandle() { return nullptr; }

    // The host installs where log lines go; none installed: standard error.
    using LogSink = std::function<void(int level, const QString& text)>;
    static void setLogSink(LogSink sink);

    // Editors' notifications: documentWasModified after a change that does
    // not shape the output (UpdateClassWidget::propertiesChanged for those).
    static void documentWasModified();
    // Calls of documentWasModified so far.
    static int documentWasModifiedCount();
    static DravikGraph* editedGraph() { return nullptr; }

    // Shows a list of the column names known for the action's input pin and
    // returns the chosen one(s); *ok tells whether the user chose.
    static QString selectColumn(QWidget* parent, DravikGraph* graph, const QString& current, int pin,
                                ActionItem* action, bool* ok, PinOutMetaData* meta);
    static QStringList selectColumn(QWidget* parent, DravikGraph* graph, const QStringList& current, int pin,
                                    ActionItem* action, bool* ok, PinOutMetaData* meta);
    // Tests preset the next answer of selectColumn instead of showing the
    // dialog: the names chosen, or an empty list for a cancelled dialog.
    static void presetColumnSelection(const QStringList& answer);

    // What the last selectColumn call was given, for tests.
    struct ColumnSelection {
        QWidget* parent = nullptr;
        QStringList current; // the single-name form: one entry
        int pin = -1;
        ActionItem* action = nullptr;
        bool listForm = false;
    };
    static int columnSelectionCount();
    static ColumnSelection lastColumnSelection();
};
