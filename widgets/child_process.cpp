// Children of the installer end with the host.
#include "child_process.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

void endWithParent(pid_t parent)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have gone between fork and prctl.
    if (::getppid() != parent)
        ::_exit(127);
}

ChildProcess::ChildProcess(QObject* parent) : QProcess(parent), host(::getpid()) {}

void ChildProcess::setupChildProcess()
{
    endWithParent(host);
}
