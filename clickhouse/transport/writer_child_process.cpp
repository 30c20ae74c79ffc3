/*
 * Runs one child program at a time for the calling thread, feeding and draining it from a single
 * poll loop so that neither side can block the other for good. runChild opens the descriptors,
 * starts the child through ChildRun, moves data until the child's output closes, then waits for
 * its end. One timer, started just before the child, limits all of this. ChildGuard is shared with
 * the cancelling thread: its lock covers the process id and the stop flag, and its event
 * descriptor wakes whichever poll is waiting. A cancelled guard refuses further children until it
 * is cleared.
 */
#include "writer_child_process.h"

#include "child_spawn.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A larger pipe means fewer wake-ups while a batch of megabytes goes through.
constexpr int kPipeSize = 1 << 20;

// Resets the descriptor to -1, so that one closed early is skipped when Fds is destroyed and its
// number, perhaps reused by then, is not closed again.
void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Owns the descriptors of one run: each early return of runChild closes whatever was opened so
// far.
struct Fds {
    int in[2] = {-1, -1};  // child's standard input
    int out[2] = {-1, -1}; // child's standard output
    int null = -1;         // child's standard error
    ~Fds()
    {
        for (int* p : {in, out}) {
            closeFd(p[0]);
            closeFd(p[1]);
        }
        closeFd(null);
    }
};

// Writes to a pipe whose reader is gone give EPIPE, not the signal, on this
// thread; a signal raised meanwhile is taken back before the mask returns.
class SigpipeBlock {
public:
    SigpipeBlock()
    {
        sigemptyset(&pipeOnly);
        sigaddset(&pipeOnly, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
    }
    ~SigpipeBlock()
    {
        const timespec zero = {0, 0};
        // When the caller had the signal blocked already, a pending one may be its own and is left
        // for it.
        if (!sigismember(&previous, SIGPIPE)) {
            while (sigtimedwait(&pipeOnly, nullptr, &zero) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    sigset_t previous;

private:
    sigset_t pipeOnly;
};

// Never negative: poll would take a negative timeout as no limit at all.
int remainingMs(const QElapsedTimer& timer, int limitMs)
{
    return int(std::max<qint64>(0, limitMs - timer.elapsed()));
}

} // namespace

ChildGuard::ChildGuard()
{
    // Non-blocking, so that the read in clear() returns at once when no cancel was made.
    wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

ChildGuard::~ChildGuard()
{
    closeFd(wakeFd);
}

void ChildGuard::cancel()
{
    std::lock_guard<std::mutex> hold(lock);
    stopped = true;
    // Signalled under the lock: reapNow has to take the same lock to forget the child before
    // reaping it, so the id still belongs to our child here.
    if (child > 0)
        ::kill(child, SIGKILL);
    // The counter stays readable until clear() reads it, so a cancel made before a poll begins
    // still ends that poll.
    if (wakeFd >= 0) {
        const uint64_t one = 1;
        ssize_t ignored = ::write(wakeFd, &one, sizeof one);
        (void)ignored;
    }
}

void ChildGuard::clear()
{
    std::lock_guard<std::mutex> hold(lock);
    stopped = false;
    if (wakeFd >= 0) {
        uint64_t count;
        // One read sets the counter back to zero, however many cancels were added to it.
        ssize_t ignored = ::read(wakeFd, &count, sizeof count);
        (void)ignored;
    }
}

bool ChildGuard::cancelled()
{
    std::lock_guard<std::mutex> hold(lock);
    return stopped;
}

bool ChildGuard::pause(int ms)
{
    if (cancelled())
        return false;
    pollfd p = {wakeFd, POLLIN, 0};
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // Worked out anew on each round, so that a signal interrupting the poll does not lengthen
        // the pause.
        const int left = remainingMs(timer, ms);
        if (left == 0)
            return !cancelled();
        const int ready = ::poll(&p, 1, left);
        if (ready > 0)
            return false;
        if (ready < 0 && errno != EINTR)
            return !cancelled();
    }
}

// The part of a child's life that needs the guard's private state.
class ChildRun {
public:
    // Starts the child under the guard's lock, so that a cancel either sees
    // the child or keeps it from being started.
    static pid_t start(ChildGuard& guard, const ChildSpawn& spawn, bool* refused)
    {
        std::lock_guard<std::mutex> hold(guard.lock);
        if (guard.stopped) {
            *refused = true;
            return -1;
        }
        const pid_t pid = spawnChild(spawn);
        if (pid > 0)
            guard.child = pid;
        return pid;
    }

    // Reaps the child once it has ended; forgets it first so that a cancel
    // never signals a reused process id.
    static bool reapIfEnded(ChildGuard& guard, pid_t pid, int* status)
    {
        // WNOWAIT only looks: the ended child keeps its process id until waitpid in reapNow. The
        // zeroed info tells "still running" (si_pid stays 0) from "ended", as waitid returns 0 for
        // both under WNOHANG.
        siginfo_t info = {};
        if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno != EINTR)
            return reapNow(guard, pid, status);
        if (info.si_pid != pid)
            return false;
        return reapNow(guard, pid, status);
    }

    static bool reapNow(ChildGuard& guard, pid_t pid, int* status)
    {
        {
            std::lock_guard<std::mutex> hold(guard.lock);
            guard.child = -1;
        }
        while (::waitpid(pid, status, 0) < 0 && errno == EINTR) {
        }
        return true;
    }

    // The signal needs no lock: only this thread reaps the child, so its id cannot have passed to
    // another process yet.
    static void killAndReap(ChildGuard& guard, pid_t pid)
    {
        ::kill(pid, SIGKILL);
        int status;
        reapNow(guard, pid, &status);
    }

    static int wakeFd(ChildGuard& guard) { return guard.wakeFd; }
};

ChildResult runChild(ChildGuard& guard, const QList<QByteArray>& argv, const ChildInput* pieces, int pieceCount,
                     int finishTimeoutMs, int stdinFile, int inheritedFile)
{
    ChildResult result;
    // The pointers lead into the byte arrays of argv, which must stay unchanged until the child is
    // started; the closing null ends the list.
    std::vector<char*> args;
    for (const QByteArray& a : argv)
        args.push_back(const_cast<char*>(a.constData()));
    args.push_back(nullptr);

    Fds fds;
    if (stdinFile >= 0) {
        // The duplicate lets Fds close its descriptor while the caller's stays open. Both share
        // one file position, so the rewind holds for the child too. The number is at least 3,
        // clear of the standard streams.
        if (::lseek(stdinFile, 0, SEEK_SET) != 0 || (fds.in[0] = ::fcntl(stdinFile, F_DUPFD_CLOEXEC, 3)) < 0) {
            result.error = QString::fromLocal8Bit(std::strerror(errno));
            return result;
        }
        pieceCount = 0;
    } else if (::pipe2(fds.in, O_CLOEXEC) != 0) {
        result.error = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    if (::pipe2(fds.out, O_CLOEXEC) != 0 || (fds.null = ::open("/dev/null", O_WRONLY | O_CLOEXEC)) < 0) {
        result.error = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    // The result is not checked: if the system refuses the size, the pipe keeps its old one and
    // the transfer only wakes more often.
    if (fds.in[1] >= 0)
        ::fcntl(fds.in[1], F_SETPIPE_SZ, kPipeSize);

    const QByteArray path = findProgram(argv.value(0));
    if (path.isEmpty()) {
        result.error = QString::fromLocal8Bit(std::strerror(ENOENT));
        return result;
    }

    SigpipeBlock sigpipe;
    QElapsedTimer timer;
    timer.start();
    const ChildSpawn spawn{path.constData(), args.data(), fds.in[0], fds.out[1], fds.null, inheritedFile,
                           kInheritedFd, sigpipe.previous};
    bool refused = false;
    const pid_t pid = ChildRun::start(guard, spawn, &refused);
    if (refused) {
        result.end = ChildEnd::Cancelled;
        return result;
    }
    if (pid < 0) {
        result.error = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    result.started = true;
    // Our copies of the child's ends must go: with out[1] still open here the output would never
    // reach its end, and with in[0] open a write would not fail once the child stops reading.
    closeFd(fds.in[0]);
    closeFd(fds.out[1]);
    closeFd(fds.null);

    // Only our end becomes non-blocking. A blocking write of a large piece could wait for a child
    // that itself waits for us to read its output.
    if (fds.in[1] >= 0)
        ::fcntl(fds.in[1], F_SETFL, O_NONBLOCK);
    int piece = 0;
    size_t done = 0;
    // Empty pieces are skipped here and after each finished piece, so while the input is open,
    // pieces[piece] has bytes left to write.
    while (piece < pieceCount && pieces[piece].size == 0)
        ++piece;
    // Nothing to write, or the child reads a file: closing now gives a child on the pipe its end
    // of input at once.
    if (piece == pieceCount)
        closeFd(fds.in[1]);

    char chunk[4096];
    bool outputOpen = true;
    bool cancelled = false;
    bool timedOut = false;
    // The end of the output ends the loop, not the end of the input: a child may answer before it
    // has read everything.
    while (outputOpen) {
        pollfd p[3];
        int n = 0;
        p[n++] = {ChildRun::wakeFd(guard), POLLIN, 0};
        p[n++] = {fds.out[0], POLLIN, 0};
        const int inSlot = fds.in[1] >= 0 ? n : -1;
        if (inSlot >= 0)
            p[n++] = {fds.in[1], POLLOUT, 0};
        const int ready = ::poll(p, nfds_t(n), remainingMs(timer, finishTimeoutMs));
        if (ready < 0 && errno == EINTR)
            continue;
        // The clock is checked as well, since a child that keeps the pipes busy would never let
        // poll run out of time.
        if (ready == 0 || timer.elapsed() >= finishTimeoutMs) {
            timedOut = true;
            break;
        }
        if (p[0].revents) {
            cancelled = true;
            break;
        }
        // An error event counts too: the write then fails with EPIPE and closes the input, which
        // takes it out of the next poll.
        if (inSlot >= 0 && p[inSlot].revents) {
            for (;;) {
                const ssize_t w =
                    ::write(fds.in[1], pieces[piece].data + done, pieces[piece].size - done);
                if (w < 0) {
                    // EAGAIN: full again; EPIPE: the child stopped reading and
                    // its exit code tells why.
                    if (errno != EAGAIN && errno != EINTR)
                        closeFd(fds.in[1]);
                    break;
                }
                done += size_t(w);
                if (done == pieces[piece].size) {
                    done = 0;
                    // With sizes 5, 0 and 7, finishing piece 0 moves on to piece 2.
                    while (++piece < pieceCount && pieces[piece].size == 0) {
                    }
                    if (piece == pieceCount) {
                        closeFd(fds.in[1]);
                        break;
                    }
                }
            }
        }
        if (p[1].revents) {
            const ssize_t r = ::read(fds.out[0], chunk, sizeof chunk);
            if (r > 0)
                result.output.append(chunk, int(r));
            else if (r == 0 || errno != EINTR)
                outputOpen = false;
        }
    }
    closeFd(fds.in[1]);

    int status = 0;
    if (!cancelled && !timedOut) {
        // Output closed: the child is ending (or left its output to one of its
        // own children); wait for it within the same limit.
        while (!ChildRun::reapIfEnded(guard, pid, &status)) {
            if (timer.elapsed() >= finishTimeoutMs) {
                timedOut = true;
                break;
            }
            pollfd w = {ChildRun::wakeFd(guard), POLLIN, 0};
            // This poll does not see the child's end, so it waits 2 ms at most before looking
            // again; a cancel still wakes it at once.
            if (::poll(&w, 1, std::min(remainingMs(timer, finishTimeoutMs), 2)) > 0) {
                cancelled = true;
                break;
            }
        }
    }
    if (cancelled || timedOut) {
        ChildRun::killAndReap(guard, pid);
        result.end = cancelled ? ChildEnd::Cancelled : ChildEnd::TimedOut;
        return result;
    }
    // A cancel kills the child: when its end by a signal is seen before the
    // cancel itself, the end is still the cancel's.
    result.end = !WIFEXITED(status) && guard.cancelled() ? ChildEnd::Cancelled : ChildEnd::Exited;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
