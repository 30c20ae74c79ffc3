// One outside program of the installer (the download with curl), run while
// the window stays responsive: a window-modal progress dialog tells what has
// arrived so far and offers Cancel, which ends the program.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QWidget;

enum class StepEnd { Done, NotStarted, Failed, TimedOut, Cancelled };

struct Step {
    StepEnd end = StepEnd::NotStarted;
    QByteArray output; // what the program wrote (small: curl's status line)
    QByteArray errors; // and its error messages
};

// What the progress dialog shows while the program runs.
struct StepView {
    QWidget* parent = nullptr; // the dialog is modal to this widget's window
    QString title;
    QString label;       // first line(s) of the dialog's text
    QString growingFile; // the file the program writes, whose size is shown
};

// Runs the program in the folder and waits for it, the event loop running;
// one that outlives its wait is killed and counts as timed out, one the user
// cancels is killed and counts as cancelled.
Step runStep(const QString& program, const QStringList& arguments, const QString& folder, int startTimeoutMs,
             int finishTimeoutMs, const StepView& view);
