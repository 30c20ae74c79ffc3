#include "connection_stop.h"

#include "libpq_engine.h"
#include "libpq_extras.h"
#include "postgres_connection.h"

#include <QMutexLocker>
#include <chrono>
#include <sys/socket.h>
#include <thread>

namespace {
// How long after a stop finishing the connection may wait for its cancel
// request: long enough for a server that answers, short for one that never
// does (the request waits for the server's answer).
constexpr std::chrono::milliseconds kCancelWait(1000);
// How long a writer's connection stays open after a stop for the answer to
// what it sent when no second stop comes: a live server answers a cancel at
// once, a slow network within seconds; a server that is gone never does,
// and a window may have no way to stop twice.
constexpr std::chrono::milliseconds kAnswerWait(30000);
}

ConnectionStop::~ConnectionStop()
{
    disarm();
}

void ConnectionStop::reset()
{
    disarm();
    QMutexLocker lock(&mutex);
    requests = 0;
    stopped = false;
}

bool ConnectionStop::arm(PGconn* conn, Cut cutMode)
{
    QMutexLocker lock(&mutex);
    if (stopped)
        return false;
    if (!conn)
        return true;
    cut = cutMode;
    cancel = pq.PQgetCancel(conn);
    if (pgextras::Socket s = pgextras::entries().socket)
        socket = s(conn);
    return true;
}

void ConnectionStop::waitForCancels()
{
    std::unique_lock<std::mutex> lock(pending->mutex);
    pending->done.wait_until(lock, pending->until, [this] { return pending->count == 0; });
}

void ConnectionStop::disarm()
{
    {
        // A cut still due must not reach the socket once libpq closed it.
        std::lock_guard<std::mutex> lock(pending->mutex);
        pending->lateSocket = -1;
        pending->done.notify_all();
    }
    waitForCancels();
    QMutexLocker lock(&mutex);
    if (cancel)
        pq.PQfreeCancel(cancel);
    cancel = nullptr;
    socket = -1;
}

void ConnectionStop::request()
{
    PGcancel* sent = nullptr;
    {
        QMutexLocker lock(&mutex);
        stopped = true;
        ++requests;
        // The socket is cut so that the run's thread stops waiting even when
        // the server never answers: a reader's at once, a writer's at the
        // second stop. It stays open (libpq closes it when the run finishes
        // the connection), so its number cannot meanwhile name another file.
        if (socket >= 0 && (cut == Cut::AtOnce || requests >= 2)) {
            ::shutdown(socket, SHUT_RDWR);
            socket = -1;
        } else if (socket >= 0) {
            cutLater(socket);
        }
        sent = cancel;
        cancel = nullptr;
    }
    if (!sent)
        return;
    // The server is asked to drop the running statement, which it would go
    // on with until it next talks to the client. The request waits for the
    // server's answer; the caller (the host's thread) must not.
    std::shared_ptr<Pending> state = pending;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        ++state->count;
        state->until = std::chrono::steady_clock::now() + kCancelWait;
    }
    std::thread([sent, state] {
        sendCancelRequest(sent);
        pq.PQfreeCancel(sent);
        std::lock_guard<std::mutex> lock(state->mutex);
        --state->count;
        state->done.notify_all();
    }).detach();
}

void ConnectionStop::cutLater(int lateSocket)
{
    std::shared_ptr<Pending> state = pending;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->lateSocket = lateSocket;
    }
    std::thread([state] {
        std::unique_lock<std::mutex> lock(state->mutex);
        state->done.wait_for(lock, kAnswerWait, [&] { return state->lateSocket < 0; });
        if (state->lateSocket >= 0)
            ::shutdown(state->lateSocket, SHUT_RDWR);
        state->lateSocket = -1;
    }).detach();
}
