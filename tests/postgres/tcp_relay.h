// A loopback TCP relay in front of the test server, for stop tests: it can
// hold back a new session for a while (a slow login), freeze, so that the
// server seems to stop answering, and, once a client sent a given message,
// deliver the server's answers late (a slow network).
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pgtest {

class TcpRelay {
public:
    explicit TcpRelay(int targetPort) : target(targetPort)
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener, 16);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
        listenPort = ntohs(a.sin_port);
        acceptor = std::thread([this] { acceptLoop(); });
    }
    ~TcpRelay()
    {
        done = true;
        ::shutdown(listener, SHUT_RDWR);
        acceptor.join();
        for (std::thread& t : pipes)
            t.join();
        ::close(listener);
    }

    int port() const { return listenPort; }
    // New sessions wait this long before anything passes.
    std::atomic<int> loginDelayMs{0};
    // While set, nothing passes in either direction.
    std::atomic<bool> frozen{false};

    // Once a client sent bytes holding trigger, every later answer of the
    // server reaches its client delayMs late.
    void delayAnswersAfter(const std::string& trigger, int delayMs)
    {
        std::lock_guard<std::mutex> lock(mutex);
        delayTrigger = trigger;
        answerDelayMs = delayMs;
    }
    // Whether the trigger was sent, and when.
    bool triggered(std::chrono::steady_clock::time_point* at = nullptr)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (at)
            *at = triggeredAt;
        return delaying;
    }

private:
    void acceptLoop()
    {
        for (;;) {
            const int client = ::accept(listener, nullptr, nullptr);
            if (client < 0 || done) {
                if (client >= 0)
                    ::close(client);
                return;
            }
            std::lock_guard<std::mutex> lock(mutex);
            pipes.emplace_back([this, client] { relay(client); });
        }
    }

    void relay(int client)
    {
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(target));
        if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(client);
            ::close(server);
            return;
        }
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        char buffer[65536];
        // Answers held back, with when they are due; the client's latest
        // bytes, so that a trigger split between two reads is seen.
        std::deque<std::pair<Clock::time_point, std::string>> late;
        std::string recent;
        bool closed = false;
        while (!done && !closed) {
            const auto waited = Clock::now() - start;
            if (frozen || waited < std::chrono::milliseconds(loginDelayMs.load())) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            while (!late.empty() && late.front().first <= Clock::now()) {
                const std::string& bytes = late.front().second;
                if (::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL) != ssize_t(bytes.size()))
                    closed = true;
                late.pop_front();
            }
            pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (closed || ::poll(fds, 2, late.empty() ? 50 : 5) <= 0)
                continue;
            for (int i = 0; i < 2 && !closed; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    closed = true;
                } else if (i == 0) {
                    noteClientBytes(&recent, buffer, size_t(n));
                    closed = ::send(server, buffer, size_t(n), MSG_NOSIGNAL) != n;
                } else {
                    int delay = 0;
                    {
                        std::lock_guard<std::mutex> lock(mutex);
                        delay = delaying ? answerDelayMs : 0;
                    }
                    if (delay > 0 || !late.empty())
                        late.emplace_back(Clock::now() + std::chrono::milliseconds(delay),
                                          std::string(buffer, size_t(n)));
                    else
                        closed = ::send(client, buffer, size_t(n), MSG_NOSIGNAL) != n;
                }
            }
        }
        ::close(client);
        ::close(server);
    }

    void noteClientBytes(std::string* recent, const char* bytes, size_t n)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (delayTrigger.empty() || delaying)
            return;
        recent->append(bytes, n);
        if (recent->find(delayTrigger) != std::string::npos) {
            delaying = true;
            triggeredAt = std::chrono::steady_clock::now();
        }
        if (recent->size() > delayTrigger.size())
            recent->erase(0, recent->size() - delayTrigger.size());
    }

    int target;
    std::string delayTrigger;
    int answerDelayMs = 0;
    bool delaying = false;
    std::chrono::steady_clock::time_point triggeredAt;
    int listener = -1;
    int listenPort = 0;
    std::atomic<bool> done{false};
    std::thread acceptor;
    std::mutex mutex;
    std::vector<std::thread> pipes;
};

} // namespace pgtest
