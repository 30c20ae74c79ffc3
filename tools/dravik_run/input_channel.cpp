#include "input_channel.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

InputChannel::~InputChannel()
{
    if (ownFd && fd >= 0)
        ::close(fd);
}

bool InputChannel::open(const QString& path, QString* errorText)
{
    if (path == QLatin1String("-")) {
        fd = 0;
        ownFd = false;
        shownName = QStringLiteral("standard input");
        return true;
    }
    shownName = path;
    fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *errorText = QStringLiteral("cannot open \"%1\": %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ownFd = true;
    return true;
}

long InputChannel::read(char* dest, size_t n)
{
    pollfd fds[2];
    fds[0] = {fd, POLLIN, 0};
    fds[1] = {stopFd, POLLIN, 0};
    const nfds_t count = stopFd >= 0 ? 2 : 1;
    int timeout = 0; // first look without waiting
    for (;;) {
        fds[0].revents = fds[1].revents = 0;
        int ready = ::poll(fds, count, timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            error = QString::fromLocal8Bit(std::strerror(errno));
            return Failed;
        }
        if (count == 2 && fds[1].revents)
            return Stopped;
        if (ready == 0) {
            if (idleHook)
                idleHook();
            timeout = -1;
            continue;
        }
        ssize_t got = ::read(fd, dest, n);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                timeout = -1;
                continue;
            }
            error = QString::fromLocal8Bit(std::strerror(errno));
            return Failed;
        }
        return long(got);
    }
}
