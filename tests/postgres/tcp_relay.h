// A loopback TCP relay in front of the test server, for stop tests: it can
// hold back a new session for a while (a slow login) and freeze, so that the
// server seems to stop answering.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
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
        const auto start = std::chrono::steady_clock::now();
        char buffer[65536];
        while (!done) {
            const auto waited = std::chrono::steady_clock::now() - start;
            if (frozen || waited < std::chrono::milliseconds(loginDelayMs.load())) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(fds, 2, 50) <= 0)
                continue;
            bool closed = false;
            for (int i = 0; i < 2 && !closed; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
                if (n <= 0 || ::send(fds[1 - i].fd, buffer, size_t(n), MSG_NOSIGNAL) != n)
                    closed = true;
            }
            if (closed)
                break;
        }
        ::close(client);
        ::close(server);
    }

    int target;
    int listener = -1;
    int listenPort = 0;
    std::atomic<bool> done{false};
    std::thread acceptor;
    std::mutex mutex;
    std::vector<std::thread> pipes;
};

} // namespace pgtest
