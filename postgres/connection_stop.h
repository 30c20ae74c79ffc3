// Stopping a run from another thread while its connection may be waiting on
// the server: the server is asked to cancel what runs, and the socket is shut
// down so that a wait on a server that does not answer ends at once.
#pragma once

#include "libpq_api.h"

#include <QMutex>
#include <atomic>

class ConnectionStop {
public:
    ConnectionStop() = default;
    ~ConnectionStop();
    ConnectionStop(const ConnectionStop&) = delete;
    ConnectionStop& operator=(const ConnectionStop&) = delete;

    // A new run: forgets an earlier stop.
    void reset();
    // After connecting: a later stop acts on conn. False when a stop came
    // already (also while connecting); then nothing is armed.
    bool arm(PGconn* conn);
    // Before the connection is finished.
    void disarm();
    // From any thread: remembers the stop and, when armed, cancels and cuts
    // the connection.
    void request();
    bool requested() const { return stopped.load(); }

private:
    QMutex mutex;
    PGcancel* cancel = nullptr;
    int socket = -1;
    std::atomic<bool> stopped{false};
};
