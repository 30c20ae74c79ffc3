// The installer's message boxes, and a hook that records them instead of
// showing them (for tests and for hosts without a screen).
#pragma once

#include <QString>

#include <functional>

class QWidget;

// Progress and success are information; a failure is an error.
enum class InstallerMessageKind { Information, Error };

using InstallerMessageHook =
    std::function<void(QWidget* parent, InstallerMessageKind kind, const QString& title, const QString& text)>;

// An empty hook shows real boxes again.
void setInstallerMessageHook(InstallerMessageHook hook);

// A box with an OK button and the kind's icon, parented to the editor.
void showInstallerMessage(QWidget* parent, InstallerMessageKind kind, const QString& title, const QString& text);
