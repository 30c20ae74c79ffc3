// A child program fed on standard input straight from our memory (no copy of
// the body), with its standard output collected, on the calling thread.
// Functions returning bool return true when they worked.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <mutex>
#include <sys/types.h>

// Lets another thread end the child that a thread is running.
class ChildGuard {
public:
    ChildGuard();
    ~ChildGuard();
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;

    // Kills a running child and refuses to start another until clear().
    void cancel();
    void clear();
    bool cancelled();
    // Waits ms, or less when cancelled meanwhile; false when cancelled.
    bool pause(int ms);

private:
    friend class ChildRun;
    std::mutex lock;  // guards child and stopped
    pid_t child = -1; // running, not yet reaped
    bool stopped = false;
    int wakeFd = -1; // readable once cancelled
};

struct ChildInput {
    const char* data;
    size_t size;
};

enum class ChildEnd { Exited, StartFailed, TimedOut, Cancelled };

struct ChildResult {
    ChildEnd end = ChildEnd::StartFailed;
    int exitCode = -1;  // Exited: the exit code, -1 when killed by a signal
    bool started = false; // the child ran (a cancel may have ended it)
    QByteArray output;  // its standard output
    QString error;      // StartFailed: why
};

// Starts argv[0] (searched in PATH when it has no slash) with the arguments,
// writes the pieces to its standard input and closes it, collects its
// output and waits for its end, within finishTimeoutMs from the start. With
// stdinFile (>= 0) the child reads that file from its start instead of the
// pieces. With inheritedFile (>= 0) the child gets that file as its
// descriptor kInheritedFd (and no other of ours). The child is killed when
// the calling thread ends, and on a timeout or cancel.
ChildResult runChild(ChildGuard& guard, const QList<QByteArray>& argv, const ChildInput* pieces, int pieceCount,
                     int finishTimeoutMs, int stdinFile = -1, int inheritedFile = -1);

// The descriptor number under which the child finds inheritedFile.
constexpr int kInheritedFd = 3;
