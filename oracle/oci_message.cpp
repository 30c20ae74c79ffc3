#include "oci_message.h"

#include "host/main_ui.h"

#include <QApplication>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <memory>

const char kOciUnstableTitle[] = "OCI Initialization Error";
const char kOciUnstableText[] =
    "ERROR: OCI connection is instable.\nPlease re-start Dravik before connecting again to Oracle";

namespace {

QMutex hookMutex;
OciMessageBoxHook boxHook;

} // namespace

OCIMessage* OCIMessage::instance()
{
    // Made on first need and moved to the application's thread, so that the
    // queued slot always runs there whichever thread asked first.
    static OCIMessage* receiver = [] {
        auto* m = new OCIMessage;
        if (QCoreApplication* app = QCoreApplication::instance())
            m->moveToThread(app->thread());
        return m;
    }();
    return receiver;
}

void OCIMessage::displaySlot()
{
    OciMessageBoxHook hook;
    {
        QMutexLocker lock(&hookMutex);
        hook = boxHook;
    }
    const QString title = QLatin1String(kOciUnstableTitle);
    const QString text = QLatin1String(kOciUnstableText);
    if (hook) {
        hook(title, text);
        return;
    }
    QMessageBox::critical(nullptr, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

void requestOciUnstableMessage()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        MainUI::addLog(1, QLatin1String(kOciUnstableText));
        return;
    }
    // A temporary sender; the connection is queued also when the caller is the
    // GUI thread itself, so that no action ever waits on the box.
    OCIMessage sender;
    QObject::connect(&sender, &OCIMessage::displaySignal, OCIMessage::instance(), &OCIMessage::displaySlot,
                     Qt::QueuedConnection);
    emit sender.displaySignal();
}

void setOciMessageBoxHook(OciMessageBoxHook hook)
{
    QMutexLocker lock(&hookMutex);
    boxHook = std::move(hook);
}
