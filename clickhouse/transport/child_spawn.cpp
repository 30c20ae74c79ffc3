#include "child_spawn.h"

#include <QList>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The child runs on our memory: instrumentation would write its bookkeeping
// for the child's stack into it.
#if defined(__clang__)
#define DRAVIK_CHILD_CODE __attribute__((no_sanitize("address", "undefined")))
#else
#define DRAVIK_CHILD_CODE __attribute__((no_sanitize_address, no_sanitize_undefined))
#endif

namespace {

constexpr size_t kChildStack = 64 * 1024;

struct Handover {
    const ChildSpawn* spawn;
    pid_t parent;
    volatile int error; // set by a child that could not run the program
};

// Only calls that touch nothing but the child's own stack from here on: the
// parent's memory is shared until the program runs.
DRAVIK_CHILD_CODE int childMain(void* argument)
{
    Handover* h = static_cast<Handover*>(argument);
    const ChildSpawn& c = *h->spawn;
    // A parent thread that ended before this call would never send it.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != h->parent) {
        h->error = ECHILD;
        ::_exit(127);
    }
    // Our handlers would run on shared memory: the program starts with the
    // default ones (the ignored signals stay ignored, except SIGPIPE).
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction old;
        if (sig == SIGKILL || sig == SIGSTOP || ::sigaction(sig, nullptr, &old) != 0)
            continue;
        if (sig == SIGPIPE || (old.sa_handler != SIG_IGN && old.sa_handler != SIG_DFL))
            ::sigaction(sig, &dfl, nullptr);
    }
    if (::dup2(c.stdinFd, 0) < 0 || ::dup2(c.stdoutFd, 1) < 0 || ::dup2(c.stderrFd, 2) < 0) {
        h->error = errno;
        ::_exit(127);
    }
    if (c.inheritedFd >= 0) {
        const int r = c.inheritedFd == c.inheritedAs ? ::fcntl(c.inheritedAs, F_SETFD, 0)
                                                     : ::dup2(c.inheritedFd, c.inheritedAs);
        if (r < 0) {
            h->error = errno;
            ::_exit(127);
        }
    }
    ::sigprocmask(SIG_SETMASK, &c.mask, nullptr);
    ::execve(c.path, c.argv, environ);
    h->error = errno;
    ::_exit(127);
}

} // namespace

QByteArray findProgram(const QByteArray& name)
{
    if (name.isEmpty() || name.contains('/'))
        return name;
    const char* path = std::getenv("PATH");
    const QByteArray folders = path ? QByteArray(path) : QByteArrayLiteral("/bin:/usr/bin");
    for (const QByteArray& folder : folders.split(':')) {
        // An empty entry is the current folder.
        const QByteArray candidate = (folder.isEmpty() ? QByteArrayLiteral(".") : folder) + '/' + name;
        struct stat st;
        if (::stat(candidate.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.constData(), X_OK) == 0)
            return candidate;
    }
    return QByteArray();
}

pid_t spawnChild(const ChildSpawn& spawn)
{
    void* stack = ::mmap(nullptr, kChildStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED)
        return -1;
    Handover handover{&spawn, ::getpid(), 0};
    // No handler of ours may run in the child before it has reset them.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    // The calling thread sleeps until the child runs the program or ends.
    const pid_t pid =
        ::clone(childMain, static_cast<char*>(stack) + kChildStack, CLONE_VM | CLONE_VFORK | SIGCHLD, &handover);
    const int cloneError = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::munmap(stack, kChildStack);
    if (pid < 0) {
        errno = cloneError;
        return -1;
    }
    if (handover.error != 0) {
        const int error = handover.error;
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        errno = error;
        return -1;
    }
    return pid;
}
