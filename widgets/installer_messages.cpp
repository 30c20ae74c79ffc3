// Message boxes of the installer, or the hook that takes their place.
#include "installer_messages.h"

#include <QMessageBox>

namespace {

InstallerMessageHook& hook()
{
    static InstallerMessageHook h;
    return h;
}

} // namespace

void setInstallerMessageHook(InstallerMessageHook h)
{
    hook() = std::move(h);
}

void showInstallerMessage(QWidget* parent, InstallerMessageKind kind, const QString& title, const QString& text)
{
    if (hook()) {
        hook()(parent, kind, title, text);
        return;
    }
    if (kind == InstallerMessageKind::Error)
        QMessageBox::critical(parent, title, text, QMessageBox::Ok);
    else
        QMessageBox::information(parent, title, text, QMessageBox::Ok);
}
