#include "main_ui.h"

#include "action_item.h"

#include "column_dialog.h"

#include <QMutex>
#include <QMutexLocker>
#include <atomic>
#include <cstdio>

namespace {
QMutex logMutex;
MainUI::LogSink logSink;
std::atomic<int> documentModifiedCalls{0};
QMutex presetMutex;
bool hasPreset = false;
QStringList presetAnswer;
int selectionCalls = 0;
MainUI::ColumnSelection lastSelection;

// Runs before any answer is looked for, so preset and dialog requests are both counted.
void recordSelection(QWidget* parent, const QStringList& current, int pin, ActionItem* action, bool listForm)
{
    QMutexLocker lock(&presetMutex);
    ++selectionCalls;
    lastSelection.parent = parent;
    lastSelection.current = current;
    lastSelection.pin = pin;
    lastSelection.action = action;
    lastSelection.listForm = listForm;
}

// Hands a preset out once; the next selection shows the dialog unless another was set. The
// separate flag is needed because an empty list is itself a valid preset.
bool takePreset(QStringList* answer)
{
    QMutexLocker lock(&presetMutex);
    if (!hasPreset)
        return false;
    hasPreset = false;
    *answer = presetAnswer;
    return true;
}

// The known column names of the pin, the current choice kept among them,
// and names typed; returns the chosen ones.
QStringList showColumnDialog(QWidget* parent, ActionItem* action, int pin, const QStringList& current, bool multi,
                             bool* ok)
{
    const QStringList names = action ? action->knownInputColumns(pin) : QStringList();
    const QString origin = action ? action->knownInputOrigin(pin) : QString();
    ColumnDialog dialog(parent, names, origin, current, multi);
    if (dialog.exec() != QDialog::Accepted)
        return QStringList();
    const QStringList chosen = dialog.chosen();
    *ok = multi || !chosen.isEmpty();
    return chosen;
}
} // namespace

void MainUI::setLogSink(LogSink sink)
{
    QMutexLocker lock(&logMutex);
    logSink = std::move(sink);
}

void MainUI::addLog(int level, const QString& text)
{
    // Held while the sink runs, so lines from several threads do not mix. The mutex is not
    // recursive: a sink must not call addLog() or setLogSink() itself.
    QMutexLocker lock(&logMutex);
    if (logSink) {
        logSink(level, text);
        return;
    }
    static const char* const prefixes[] = {"", "ERROR: ", "WARNING: ", "INFO: ", "DEBUG: "};
    // Any level outside 1 to 4 is printed as DEBUG; the empty first prefix only keeps index and
    // level equal.
    std::fprintf(stderr, "%s%s\n", prefixes[level >= 1 && level <= 4 ? level : 4], text.toUtf8().constData());
}

int MainUI::LoggingInsert(int level, ActionItem* action, const QString& text)
{
    (void)action;
    addLog(level, text);
    return 0;
}

void MainUI::documentWasModified()
{
    ++documentModifiedCalls;
}

int MainUI::documentWasModifiedCount()
{
    return documentModifiedCalls;
}

void MainUI::presetColumnSelection(const QStringList& answer)
{
    QMutexLocker lock(&presetMutex);
    hasPreset = true;
    presetAnswer = answer;
}

int MainUI::columnSelectionCount()
{
    QMutexLocker lock(&presetMutex);
    return selectionCalls;
}

MainUI::ColumnSelection MainUI::lastColumnSelection()
{
    QMutexLocker lock(&presetMutex);
    return lastSelection;
}

QString MainUI::selectColumn(QWidget* parent, DravikGraph*, const QString& current, int pin, ActionItem* action,
                             bool* ok, PinOutMetaData*)
{
    *ok = false;
    // The list has one entry even when current is empty.
    recordSelection(parent, QStringList(current), pin, action, false);
    QStringList answer;
    if (takePreset(&answer)) {
        *ok = !answer.isEmpty();
        // value(0) turns an empty answer into an empty text, and further preset names are ignored.
        return answer.value(0);
    }
    answer = showColumnDialog(parent, action, pin, QStringList(current), false, ok);
    return answer.value(0);
}

QStringList MainUI::selectColumn(QWidget* parent, DravikGraph*, const QStringList& current, int pin,
                                 ActionItem* action, bool* ok, PinOutMetaData*)
{
    *ok = false;
    recordSelection(parent, current, pin, action, true);
    QStringList answer;
    // An empty preset leaves *ok false here, unlike a dialog accepted with nothing selected.
    if (takePreset(&answer)) {
        *ok = !answer.isEmpty();
        return answer;
    }
    return showColumnDialog(parent, action, pin, current, true, ok);
}
