// Stopping a run from another thread while its connection may be waiting on
// the server: the server is asked to cancel what runs, and the socket is shut
// down so that a wait on a server that does not answer ends. A reader's
// socket is cut at the first stop; a writer's only at a second one (or when
// no answer came half a minute after the first), so that the answer to a
// statement the server may have committed still arrives on a slow network:
// the rows it wrote are then known and passed on, not left in the table
// unreported.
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

    enum class Cut {
        AtOnce,       // nothing is lost with the answer (readers)
        AtSecondStop, // the answer tells which rows are in the table (writers)
    };

    // A new run: forgets an earlier stop.
    void reset();
    // After connecting: a later stop acts on conn. False when a stop came
    // already (also while connecting); then nothing is armed.
    [[nodiscard]] bool arm(PGconn* conn, Cut cut = Cut::AtOnce);
    // Before the connection is finished. Also waits a little for cancel
    // requests still on their way, so that a process ending right after a
    // stop does not leave the server running the statement.
    void disarm();
    // From any thread: remembers the stop and, when armed, cancels what runs
    // and cuts the connection (a writer's at the second stop).
    void request();
    bool requested() const { return stopped.load(); }

private:
    // Cancel requests still being sent and a cut still due, shared with the
    // threads doing them.
    struct Pending {
        std::mutex mutex;
        std::condition_variable done;
        int count = 0;
        // How long finishing may wait for them: a moment after the last stop.
        std::chrono::steady_clock::time_point until;
        // The socket a late cut shuts down; -1 once the run let it go.
        int lateSocket = -1;
    };
    void waitForCancels();
    void cutLater(int socket);

    std::shared_ptr<Pending> pending = std::make_shared<Pending>();
    QMutex mutex;
    PGcancel* cancel = nullptr;
    int socket = -1;
    Cut cut = Cut::AtOnce;
    int requests = 0; // stops since the run began
    std::atomic<bool> stopped{false};
};
