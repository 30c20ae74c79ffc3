// The message box that tells the user the OCI connection of this process is
// unusable. Actions ask for it from their worker threads; it is shown on the
// GUI thread.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class OCIMessage : public QObject {
    Q_OBJECT
public:
    explicit OCIMessage(QObject* parent = nullptr) : QObject(parent) {}

    // The process-wide receiver, living on the application's thread.
    static OCIMessage* instance();

signals:
    void displaySignal();

public slots:
    void displaySlot();
};

// Asks for the box from any thread without waiting for it. Without a GUI
// (a command-line host) its text is logged at level 1 instead.
void requestOciUnstableMessage();

extern const char kOciUnstableTitle[];
extern const char kOciUnstableText[];

// Tests: record the box instead of showing it (an empty hook shows it).
using OciMessageBoxHook = std::function<void(const QString& title, const QString& text)>;
void setOciMessageBoxHook(OciMessageBoxHook hook);
