// A child program that ends with the host: killed by the system when the
// thread that started it goes, so a crashed host leaves no download running.
#pragma once

#include <QProcess>

#include <sys/types.h>

// To be called in a freshly forked child: asks for SIGKILL when the parent
// (pid parent) ends, and leaves at once when it has already ended.
void endWithParent(pid_t parent);

class ChildProcess : public QProcess {
public:
    explicit ChildProcess(QObject* parent = nullptr);

protected:
    void setupChildProcess() override;

private:
    pid_t host;
};
