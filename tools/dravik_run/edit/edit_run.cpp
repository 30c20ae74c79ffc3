// A run of the editing window on a worker thread, with the command line's
// run loop, stop and exit status.
#include "edit_run.h"

#include "action_factory.h"
#include "csv_reader.h"
#include "run_monitor.h"
#include "watched_run.h"

#include "host/action_item.h"
#include "host/global_parameters.h"
#include "host/main_ui.h"
#include "host/one_row.h"
#include "host/xml_node.h"

#include <chrono>
#include <memory>
#include <new>

namespace {

enum ExitCode { Done = 0, RunFailed = 1, Unusable = 2, Stopped = 130 };

long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The input rows, counted as the first action takes them.
class CountingSource : public RowSource {
public:
    CountingSource(RowSource* inner, std::atomic<long long>* count) : inner(inner), count(count) {}
    OneRow* nextRow() override
    {
        OneRow* row = inner->nextRow();
        if (row)
            count->fetch_add(1, std::memory_order_relaxed);
        return row;
    }

private:
    RowSource* inner;
    std::atomic<long long>* count;
};

int unusable(const QString& text)
{
    MainUI::addLog(1, text);
    return Unusable;
}

} // namespace

EditRun::EditRun(const Settings& settings) : settings(settings), collector(settings.rowsShown) {}

EditRun::~EditRun()
{
    stop();
    if (thread.joinable())
        thread.join();
}

void EditRun::start()
{
    startedAt = nowMs();
    thread = std::thread([this] {
        // Nothing may leave the thread: memory that cannot be had fails the run.
        try {
            status = run();
        } catch (const std::bad_alloc&) {
            MainUI::addLog(1, QStringLiteral("not enough memory: the run stopped"));
            status = RunFailed;
        }
        endedAt = nowMs();
        done = true;
    });
}

void EditRun::stop()
{
    std::lock_guard<std::mutex> lock(monitorMutex);
    // A second Stop ends the writers' waits for the server, as a second
    // Ctrl-C does on the command line.
    const bool again = stopWanted;
    stopWanted = true;
    if (monitor && again)
        monitor->requestStopAgain();
    else if (monitor)
        monitor->requestStop();
}

void EditRun::setMonitor(RunMonitor* running)
{
    std::lock_guard<std::mutex> lock(monitorMutex);
    monitor = running;
    if (monitor && stopWanted)
        monitor->requestStop();
}

double EditRun::elapsedSeconds() const
{
    const long long end = done ? endedAt.load() : nowMs();
    return double(end - startedAt.load()) / 1000.0;
}

int EditRun::run()
{
    GlobalParameters parameters;
    // The elements hold passwords as typed.
    parameters.passwordsInClear = true;
    parameters.variables = settings.variables;
    parameters.documentFolder = settings.documentFolder;
    parameters.fileVersion = settings.fileVersion;

    QVector<ActionItem*> actions;
    const ActionsOwner owner{actions};
    for (const QString& element : settings.elements) {
        QString error;
        const XMLNode node = XMLNode::parseString(element, &error);
        ActionItem* action = node.isEmpty() ? nullptr : settings.factory->create(node, &parameters);
        if (!action)
            return unusable(QStringLiteral("the action <%1> could not be made from its settings%2")
                                .arg(node.getName(), error.isEmpty() ? QString() : QStringLiteral(": ") + error));
        actions.append(action);
    }

    std::unique_ptr<CsvReader> input;
    std::unique_ptr<CountingSource> counted;
    if (!settings.input.isEmpty()) {
        input = std::make_unique<CsvReader>(&parameters);
        QString error;
        if (!input->open(settings.input, &error))
            return unusable(QStringLiteral("input: %1").arg(error));
        counted = std::make_unique<CountingSource>(input.get(), &inCount);
    }

    WatchedRun watched(&parameters, actions, input.get(), &outCount);
    watched.inputRows = counted.get();
    watched.observer = &collector;
    watched.handleSignals = false;
    watched.watching = [this](RunMonitor* running) { setMonitor(running); };
    const WatchedRunEnd end = runWatched(watched);
    if (!end.watched)
        return unusable(QStringLiteral("cannot watch the run"));
    // What each action handed on, for the column choices of the next one.
    for (ActionItem* action : actions) {
        const OneRow* shape = action->getOutputRowForOutputPin(0);
        handedOn.append(shape ? shape->getColNamesDeep() : QStringList());
    }

    const auto rows = [](long long n) {
        return n == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(n);
    };
    MainUI::addLog(3, QStringLiteral("%1 in, %2 out in %3 s")
                          .arg(rows(inCount.load()), rows(outCount.load()))
                          .arg(end.seconds, 0, 'f', 3));
    if (end.stopped)
        return Stopped;
    return end.ok ? Done : RunFailed;
}
