// Bytes of the input file or standard input. A read that would wait gives
// the idle hook a chance first (to flush output that waits behind it) and
// ends early once the stop descriptor becomes readable.
// Functions returning bool return true when they worked.
#pragma once

#include <QString>
#include <cstddef>
#include <functional>

class InputChannel {
public:
    enum : long { Stopped = -2, Failed = -1 };

    InputChannel() = default;
    ~InputChannel();
    InputChannel(const InputChannel&) = delete;
    InputChannel& operator=(const InputChannel&) = delete;

    // "-" is standard input.
    bool open(const QString& path, QString* error);
    // Name for messages.
    const QString& name() const { return shownName; }
    void setStopFd(int fd) { stopFd = fd; }
    void setIdleHook(std::function<void()> hook) { idleHook = std::move(hook); }

    // Up to n bytes into dest: the count, 0 at the end, Failed (see
    // errorText) or Stopped.
    long read(char* dest, size_t n);
    const QString& errorText() const { return error; }

private:
    int fd = -1;
    bool ownFd = false;
    int stopFd = -1;
    std::function<void()> idleHook;
    QString shownName;
    QString error;
};
