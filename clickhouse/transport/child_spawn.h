// Starts a child program without copying our address space: the child shares
// our memory until it runs the program, while the calling thread waits, so
// starting it costs the same however much memory the writer holds.
#pragma once

#include <QByteArray>

#include <csignal>
#include <sys/types.h>

struct ChildSpawn {
    const char* path;  // the program to run, as found by findProgram
    char* const* argv; // ends with a null
    int stdinFd;
    int stdoutFd;
    int stderrFd;
    int inheritedFd;   // >= 0: given to the child as descriptor inheritedAs
    int inheritedAs;
    sigset_t mask;     // the child's signal mask
};

// The program file run for name: name itself when it holds a slash, else the
// first executable file of that name in the folders of PATH. Empty when
// there is none.
QByteArray findProgram(const QByteArray& name);

// Starts the child and returns its id once it runs the program. The child
// gets the three standard descriptors and the inherited one, and no other of
// ours (all others are opened close-on-exec); it is killed when the calling
// thread ends. Returns -1 with errno set when it could not run the program
// (that child is already reaped).
pid_t spawnChild(const ChildSpawn& spawn);
