// Base of every action. The host runs an action on a worker thread:
//   init()  (0 ready, 1 failed)
//   setComputeFunction()  (stores the first row routine in computeFunction)
//   the routine, called again while it returns 0; a routine may install its
//   successor; a non-zero result ends the run of the action
//   close()
// A routine fills output pin rows and marks at most one row produced per call;
// the host reads it after the routine returned. Cells handed out stay valid
// until the next call. wakeAll() may be called from another thread to stop a
// run; routines also stop once globalParameters->runStatus leaves 2.
#pragma once

#include "global_parameters.h"
#include "one_row.h"
#include "xml_node.h"

#include <QStringList>
#include <QVector>

class QPixmap;
class QTextStream;
class QWidget;
class RowSource;
class UpdateClassWidget;

class ActionItem {
public:
    typedef char (ActionItem::*ComputeFunction)();

    // Virtual operations, in the host's slot order.
    virtual const char* getName() = 0;
    virtual UpdateClassWidget* createEditor(QWidget* parent);
    virtual QPixmap* getIcon(double size);
    virtual bool addPinIn();
    virtual bool addPinOut();
    virtual bool removePinIn();
    virtual bool removePinOut();
    virtual QString getDescription();
    virtual void showHelp();
    virtual QStringList getFileTypes();
    // Default tags: {"Other"}.
    virtual QStringList getTags();
    virtual QStringList getKeywords();
    virtual QStringList getAlternativeNames();
    // A copy made by saving the action and loading the text back.
    virtual ActionItem* clone();
    // Writes the action as one XML element. indent is put before the start tag.
    virtual void save(QTextStream& stream, const QString& indent) = 0;
    virtual int init();
    virtual int close();
    virtual void setComputeFunction() = 0;
    virtual void wakeAll();
    // Share of the work done, 0 to 1, or -1 when unknown.
    virtual double computeCompletion();
    virtual bool completionIn2Pass();
    virtual bool canRunInParallel();
    virtual bool fullTableRequiredToComputeMetas();
    virtual QString getHDFile();
    virtual qint64 getHDTime();
    virtual void clearHDFile();
    virtual ~ActionItem();
    virtual ActionItem* createFromXML(XMLNode node, GlobalParameters* parameters) = 0;

    // Members the actions use directly, in their order.
    int pinLayoutA = 0;
    int inputPinCount = 0; // input pins at start
    int pinLayoutB = 0;
    bool hasWarning = false;
    bool hasError = false;
    GlobalParameters* globalParameters = nullptr; // may be null
    ComputeFunction computeFunction = nullptr;

    // Services for the actions.
    OneRow* getNextRowFromInPin(int pin);
    OneRow* getOutputRowForOutputPin(int pin);
    void setRowReadyForOutput(int pin);
    // Host variables ${NAME} replaced (run variables first, then the process
    // environment); ${$} is a literal "$", so "${$}{NAME}" stays "${NAME}". A
    // text starting with ">" is an expression: the ">" is dropped and the
    // rest expanded. An unknown variable logs one error naming it, marks the
    // run failed and stays as written.
    QString expandString(const QString& text);
    // The same for a password or other secret: a message never quotes any
    // part of the text.
    QString expandSecret(const QString& text);
    // expandString, then a relative path resolved against the document folder.
    QString expandFile(const QString& fileName);
    // expandFile without a message or a failed run: for a look at the files a
    // document names before it runs. whole is false when a variable is unknown.
    QString expandFileQuietly(const QString& fileName, bool* whole);
    QString expandStringQuietly(const QString& text, bool* whole);
    // Writes indent, "<", getName(), " version='" version "'" and leaves the
    // start tag open for the action's attributes.
    void saveAI(QTextStream& stream, const QString& indent, double version);

    // Host side of the run.
    void setInputSource(int pin, RowSource* source);
    // Whether the last routine call marked a row of the pin produced; clears it.
    bool takeRowReady(int pin);
    // Column names the host knows for an input pin (for the editors), and
    // where it knows them from, in words for the column choice (empty: not
    // said).
    void setKnownInputColumns(int pin, const QStringList& names, const QString& origin = QString());
    QStringList knownInputColumns(int pin) const;
    QString knownInputOrigin(int pin) const;

protected:
    ActionItem(XMLNode node, GlobalParameters* parameters);

private:
    QString expand(const QString& text, bool secret, bool* whole = nullptr);
    QString resolveFile(const QString& path) const;
    QVector<RowSource*> inputs;
    QVector<OneRow*> outputs;
    QVector<bool> rowReady;
    QVector<QStringList> inputColumns;
    QVector<QString> inputOrigins;
};

// Calls the installed row routine of an action.
inline char callComputeFunction(ActionItem* action)
{
    return (action->*(action->computeFunction))();
}
