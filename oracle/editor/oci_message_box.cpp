// The box of OCIMessage itself, on the GUI thread, or the tests' hook in its
// place: built with the editors, as it needs widgets.
#include "oracle/oci_message.h"

#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <utility>

namespace {

QMutex hookMutex;
OciMessageBoxHook boxHook;

} // namespace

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

void setOciMessageBoxHook(OciMessageBoxHook hook)
{
    QMutexLocker lock(&hookMutex);
    boxHook = std::move(hook);
}
