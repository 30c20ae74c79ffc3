#include "run_monitor.h"

#include "console.h"
#include "csv_writer.h"

#include "host/action_item.h"
#include "host/global_parameters.h"
#include "host/main_ui.h"

#include <cerrno>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// The signal handler only writes the signal's number here; the watcher
// thread does the rest.
int signalPipe[2] = {-1, -1};
constexpr char kQuit = 0;
// Written by requestStop: no signal's number.
constexpr char kAsked = 127;
// Written on a second signal: the actions are asked to stop again, which
// ends their waits (a writer waiting for the answer to a batch on its way).
constexpr char kAgain = 126;
// How long the run may take to end after a second signal before the program
// ends without it: the watcher may be held up in an action's wakeAll, or an
// action may not end its wait.
constexpr unsigned kGraceSeconds = 3;
std::atomic<int> signalsSeen{0};
bool warnOnExit = true;

void say(const char* text, size_t n)
{
    if (warnOnExit) {
        ssize_t ignored = ::write(2, text, n);
        (void)ignored;
    }
}

// Ends the program from a handler: the rows the output holds are written
// first, so that every row passed on is in the file.
[[noreturn]] void endNow()
{
    static const char text[] = "WARNING: Ending without waiting for the actions: the output holds the rows passed on "
                               "so far.\n";
    say(text, sizeof text - 1);
    CsvWriter::writeOutBeforeExit();
    ::_exit(130);
}

extern "C" void onSignal(int signal)
{
    const int saved = errno;
    const int seen = signalsSeen.fetch_add(1);
    if (seen >= 2)
        endNow();
    char byte = char(signal);
    if (seen == 1) {
        static const char text[] = "WARNING: Signal again: the actions are stopped at once; the program ends within "
                                   "3 s.\n";
        say(text, sizeof text - 1);
        byte = kAgain;
        ::alarm(kGraceSeconds);
    }
    ssize_t ignored = ::write(signalPipe[1], &byte, 1);
    (void)ignored;
    errno = saved;
}

extern "C" void onAlarm(int)
{
    endNow();
}

void setHandler(int signal, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

const char* signalName(int signal)
{
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}

QString stopText(int signal)
{
    if (signal == kAsked)
        return QStringLiteral("Stopping the run as asked.");
    return QStringLiteral("Stopping the run on %1.").arg(QLatin1String(signalName(signal)));
}

} // namespace

RunMonitor::RunMonitor(GlobalParameters* parameters, const QVector<ActionItem*>& actions)
    : parameters(parameters), actions(actions)
{
}

RunMonitor::~RunMonitor()
{
    stop();
    for (int fd : stopPipe)
        if (fd >= 0)
            ::close(fd);
}

bool RunMonitor::start(bool showProgressLine, const std::atomic<long long>* rows, bool handleSignals)
{
    progress = showProgressLine;
    rowsOut = rows;
    startTime = std::chrono::steady_clock::now();
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(stopPipe, O_CLOEXEC) != 0)
        return false;
    signalsHandled = handleSignals;
    if (signalsHandled) {
        warnOnExit = console::shownLevel() >= 2;
        signalsSeen.store(0);
        setHandler(SIGALRM, onAlarm);
        setHandler(SIGINT, onSignal);
        setHandler(SIGTERM, onSignal);
    }
    running = true;
    thread = std::thread([this] { watch(); });
    return true;
}

void RunMonitor::stop()
{
    if (!running)
        return;
    running = false;
    if (signalsHandled) {
        setHandler(SIGINT, SIG_DFL);
        setHandler(SIGTERM, SIG_DFL);
        ::alarm(0);
        setHandler(SIGALRM, SIG_DFL);
    }
    const char byte = kQuit;
    ssize_t ignored = ::write(signalPipe[1], &byte, 1);
    (void)ignored;
    thread.join();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
    if (progress)
        console::endProgress();
}

void RunMonitor::requestStop()
{
    const char byte = kAsked;
    ssize_t ignored = ::write(signalPipe[1], &byte, 1);
    (void)ignored;
}

void RunMonitor::requestStopAgain()
{
    const char byte = kAgain;
    ssize_t ignored = ::write(signalPipe[1], &byte, 1);
    (void)ignored;
}

double RunMonitor::elapsedSeconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count();
}

void RunMonitor::stopRun(int signal)
{
    if (stopped.exchange(true))
        return;
    MainUI::addLog(3, stopText(signal));
    int expected = GlobalParameters::Running;
    parameters->runStatus.compare_exchange_strong(expected, GlobalParameters::Stopped);
    const char byte = 1;
    ssize_t ignored = ::write(stopPipe[1], &byte, 1);
    (void)ignored;
    for (ActionItem* action : actions)
        action->wakeAll();
}

void RunMonitor::stopAgain()
{
    stopRun(SIGINT);
    MainUI::addLog(3, QStringLiteral("Stopping the actions at once."));
    for (ActionItem* action : actions)
        action->wakeAll();
}

void RunMonitor::showProgress()
{
    const double seconds = elapsedSeconds();
    const long long rows = rowsOut ? rowsOut->load(std::memory_order_relaxed) : 0;
    console::progress(QStringLiteral("%1 rows out, %2 rows/s, %3 s")
                          .arg(rows)
                          .arg(seconds > 0 ? qint64(double(rows) / seconds) : 0)
                          .arg(seconds, 0, 'f', 1));
}

void RunMonitor::watch()
{
    using namespace std::chrono;
    auto nextTick = steady_clock::now() + seconds(1);
    for (;;) {
        auto left = duration_cast<milliseconds>(nextTick - steady_clock::now()).count();
        const int timeout = left > 0 ? int(left) : 0;
        pollfd fd = {signalPipe[0], POLLIN, 0};
        int ready = ::poll(&fd, 1, timeout);
        if (ready < 0 && errno != EINTR)
            return;
        if (ready > 0) {
            char byte;
            while (::read(signalPipe[0], &byte, 1) == 1) {
                if (byte == kQuit)
                    return;
                if (byte == kAgain)
                    stopAgain();
                else
                    stopRun(byte);
            }
        }
        if (steady_clock::now() >= nextTick) {
            flushDue.store(true, std::memory_order_relaxed);
            if (progress)
                showProgress();
            nextTick += seconds(1);
            if (nextTick < steady_clock::now())
                nextTick = steady_clock::now() + seconds(1);
        }
    }
}
