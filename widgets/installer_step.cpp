// The installer's download step with a progress dialog and Cancel.
#include "installer_step.h"

#include "child_process.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocale>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace {

const int kTickMs = 100;

QString received(const QString& file)
{
    const QFileInfo info(file);
    const qint64 bytes = info.exists() ? info.size() : 0;
    const QLocale english(QLocale::English);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB received").arg(english.toString(double(bytes) / 1024.0, 'f', 1));
    return QStringLiteral("%1 MB received").arg(english.toString(double(bytes) / (1024.0 * 1024.0), 'f', 1));
}

} // namespace

Step runStep(const QString& program, const QStringList& arguments, const QString& folder, int startTimeoutMs,
             int finishTimeoutMs, const StepView& view)
{
    Step step;
    ChildProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted(startTimeoutMs)) {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(-1);
        }
        return step;
    }
    process.closeWriteChannel();

    QProgressDialog dialog(view.parent ? view.parent->window() : nullptr);
    dialog.setObjectName(QStringLiteral("installerProgress"));
    dialog.setWindowTitle(view.title);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setRange(0, 0); // the size to come is not known
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(0);
    const auto showProgress = [&] {
        dialog.setLabelText(view.growingFile.isEmpty() ? view.label
                                                       : view.label + QLatin1Char('\n') + received(view.growingFile));
    };
    showProgress();
    dialog.show();

    // The loop reads both channels as they fill, so neither stops curl, and
    // the window goes on drawing itself.
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    bool cancelled = false;
    QTimer tick;
    tick.setInterval(kTickMs);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (clock.elapsed() >= finishTimeoutMs) {
            loop.quit();
            return;
        }
        showProgress();
    });
    QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    QObject::connect(&dialog, &QProgressDialog::canceled, &loop, [&] {
        cancelled = true;
        loop.quit();
    });
    tick.start();
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    tick.stop();
    dialog.hide();

    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(-1);
        step.end = cancelled ? StepEnd::Cancelled : StepEnd::TimedOut;
        return step;
    }
    step.output = process.readAllStandardOutput();
    step.errors = process.readAllStandardError();
    step.end = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? StepEnd::Done
                                                                                       : StepEnd::Failed;
    return step;
}
