// Stopping a run from another thread while its connection may be waiting on
// the server: the server is asked to cancel what runs, and the socket is shut
// down so that a wait on a server that does not answer ends at once.
// Functions returning bool return true when they worked.
#pragma once

#include "libpq_api.h"

#include <QMutex>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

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
    // Before the connection is finished. Also waits a little for cancel
    // requests still on their way, so that a process ending right after a
    // stop does not leave the server running the statement.
    void disarm();
    // From any thread: remembers the stop and, when armed, cancels and cuts
    // the connection.
    void request();
    bool requested() const { return stopped.load(); }

private:
    // Cancel requests still being sent, shared with the threads sending them.
    struct Pending {
        std::mutex mutex;
        std::condition_variable done;
        int count = 0;
        // How long finishing may wait for them: a moment after the last stop.
        std::chrono::steady_clock::time_point until;
    };
    void waitForCancels();

    std::shared_ptr<Pending> pending = std::make_shared<Pending>();
    QMutex mutex;
    PGcancel* cancel = nullptr;
    int socket = -1;
    std::atomic<bool> stopped{false};
};
