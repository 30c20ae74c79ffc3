#include "oci_message.h"

#include "host/main_ui.h"

#include <QCoreApplication>

const char kOciUnstableTitle[] = "OCI Initialization Error";
const char kOciUnstableText[] =
    "ERROR: OCI connection is instable.\nPlease re-start Dravik before connecting again to Oracle";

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

void requestOciUnstableMessage()
{
    // A GUI application is a QApplication; asked by name, so that the engine
    // needs no widgets (the box itself is built with the editors).
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !app->inherits("QApplication")) {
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

// The meta-object code is compiled here rather than in the object library's
// own moc collection, which the Makefile generator leaves out of the
// archives made from the object library.
#include "moc_oci_message.cpp"
